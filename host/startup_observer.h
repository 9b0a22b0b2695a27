// A hook on the steps of the start-up, for measuring where its time goes. The
// game installs none; the benchmarks' traced programs install one before the
// program starts (bench/startup_marks.cpp). With none installed a step costs
// one pointer test.
#pragma once

namespace host {

// The steps, in the order the game takes them.
enum class StartupStep : int {
  Video,       // the window thread has the screen's size (the video system is up)
  WindowMade,  // the window exists
  Shown,       // the window has been asked to show
  PaintSeen,   // the main sequence has seen the first paint
  Settings,    // the settings file has been read
  Configured,  // caption, icon, frame and placement are done or handed over
  Loaded,      // the device picture, the panel and the glyphs are loaded
};

struct StartupObserver {
  // `step` has ended now. Called once per step, on the thread that took it.
  virtual void StepEnded(StartupStep step) = 0;

 protected:
  ~StartupObserver() = default;
};

// The installed observer, or null. Set once before RunProgram.
extern StartupObserver* ActiveStartupObserver;

inline void StartupStepEnded(StartupStep step) {
  if (StartupObserver* observer = ActiveStartupObserver) observer->StepEnded(step);
}

}  // namespace host

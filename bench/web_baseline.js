// The page's side of bench/web_baseline.cpp.
mergeInto(LibraryManager.library, {
  baseline_show__proxy: 'sync',
  baseline_show__sig: 'viii',
  baseline_show: function(pixels, width, height) {
    var image = new ImageData(width, height);
    image.data.set(HEAPU8.subarray(pixels, pixels + width * height * 4));
    document.getElementById('c').getContext('2d', {alpha: false}).putImageData(image, 0, 0);
    window.baselineFrame = performance.now();
  },
});

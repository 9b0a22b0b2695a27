// What the page's loader and its service worker share about a file of the
// build that they download: its body read with its progress, a gzip copy
// unpacked, and the check against the build's list of files (build.js).
// pack_site.py puts this file before each of them.
'use strict';
var GlimtorDownloads = (function() {
  function isGzip(bytes) { return bytes.length > 2 && bytes[0] === 0x1f && bytes[1] === 0x8b; }

  function hex(buffer) {
    return Array.prototype.map.call(new Uint8Array(buffer), function(b) {
      return (b < 16 ? '0' : '') + b.toString(16);
    }).join('');
  }

  return {
    // The body of `response` as bytes; `counted(n)` after each part of n bytes.
    read: function(response, counted) {
      var reader = response.body.getReader();
      var chunks = [];
      var length = 0;
      function next() {
        return reader.read().then(function(part) {
          if (part.done) return;
          chunks.push(part.value);
          length += part.value.length;
          counted(part.value.length);
          return next();
        });
      }
      return next().then(function() {
        var bytes = new Uint8Array(length);
        var at = 0;
        chunks.forEach(function(chunk) {
          bytes.set(chunk, at);
          at += chunk.length;
        });
        return bytes;
      });
    },

    // `bytes` unpacked where they are a gzip copy.
    unpacked: function(bytes) {
      if (!isGzip(bytes)) return Promise.resolve(bytes);
      var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      return new Response(stream).arrayBuffer().then(function(buffer) {
        return new Uint8Array(buffer);
      });
    },

    // Resolves with `bytes` when they are the file that `info` (its entry in
    // build.js) describes; else rejects with what came instead, from `url`.
    checked: function(info, url, bytes) {
      if (!info.sha256 || !self.crypto || !crypto.subtle) return Promise.resolve(bytes);
      return crypto.subtle.digest('SHA-256', bytes).then(function(digest) {
        if (bytes.length !== info.size || hex(digest) !== info.sha256) {
          throw url + ': ' + bytes.length + ' bytes, SHA-256 ' + hex(digest) + ', not ' +
              info.size + ' bytes, ' + info.sha256;
        }
        return bytes;
      });
    },
  };
})();

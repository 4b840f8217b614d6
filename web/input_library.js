// The worker's side of the engine's input (src/platform/platform_web.cpp): an emscripten JS
// library linked into both web builds.
//
// What the page sends comes as records: text (bytes of command lines), a file to put in the
// in-memory file system (a personality file the user picked), or the end of input. The shared
// build reads them from a ring in a SharedArrayBuffer that the page writes (its layout is
// web/engine.js's, which writes it), so the engine hears "stop" in the middle of a search
// without ever leaving it. The message build gets them from the worker's onmessage, which can run
// only while the engine has yielded: it yields at every wait, and at the search's input polls
// once YieldEveryMs has passed since the last time.
mergeInto(LibraryManager.library, {
  $OstrelInput__deps: ['$FS'],
  $OstrelInput__postset: 'Module["ostrelReceive"] = (kind, payload) => OstrelInput.record(kind, payload);',
  $OstrelInput: {
    TextRecord: 1,
    FileRecord: 2,
    EndRecord: 3,
    YieldEveryMs: 20,
    chunks: [],  // text bytes not yet handed to the engine, oldest first
    offset: 0,   // bytes of chunks[0] already handed out
    ended: false,
    waiter: null,  // the message build's pending wait, woken by the next record
    lastYield: 0,

    record: function(kind, payload) {
      if (kind === OstrelInput.TextRecord) {
        if (payload.length) OstrelInput.chunks.push(payload);
      } else if (kind === OstrelInput.FileRecord) {
        // Two bytes of name length, the name, then the contents.
        var nameLength = payload[0] | (payload[1] << 8);
        var name = UTF8ArrayToString(payload.subarray(2, 2 + nameLength), 0);
        FS.writeFile(name, payload.slice(2 + nameLength));
      } else if (kind === OstrelInput.EndRecord) {
        OstrelInput.ended = true;
      }
      var waiter = OstrelInput.waiter;
      if (waiter) {
        OstrelInput.waiter = null;
        waiter();
      }
    },

    available: function() { return OstrelInput.chunks.length > 0 || OstrelInput.ended; },

#if !ASYNCIFY
    // The ring: a header of four 32-bit counters (bytes written, bytes read, both counted for
    // ever and wrapping at 2^32) and the data area after it. A record is one kind byte, a 32-bit
    // length (little-endian) and the payload, and is published whole: the page moves the written
    // count only after the last byte.
    header: null,
    data: null,
    seen: 0,  // the written count at the last drain

    drain: function() {
      if (!OstrelInput.header) {
        var ring = Module['ostrelRing'];
        if (!ring) return;
        OstrelInput.header = new Int32Array(ring, 0, 4);
        OstrelInput.data = new Uint8Array(ring, 16);
      }
      var header = OstrelInput.header, data = OstrelInput.data, size = data.length;
      var written = Atomics.load(header, 0);
      var read = Atomics.load(header, 1);
      OstrelInput.seen = written;
      var byteAt = function(n) { return data[(read + n) >>> 0 & (size - 1)]; };
      while (read !== written) {
        var kind = byteAt(0);
        var length = (byteAt(1) | (byteAt(2) << 8) | (byteAt(3) << 16) | (byteAt(4) << 24)) >>> 0;
        var payload = new Uint8Array(length);
        var start = (read + 5) >>> 0 & (size - 1);
        var first = Math.min(length, size - start);
        payload.set(data.subarray(start, start + first));
        if (first < length) payload.set(data.subarray(0, length - first), first);
        read = (read + 5 + length) | 0;
        Atomics.store(header, 1, read);
        OstrelInput.record(kind, payload);
      }
    },
#endif
  },

#if ASYNCIFY
  ostrelInputWaiting__deps: ['$OstrelInput'],
  ostrelInputWaiting: function() {
    // Called again as the engine's stack is rebuilt after a yield: that call only ends the yield
    // and hands back its answer.
    if (Asyncify.state !== Asyncify.State.Normal) return Asyncify.handleSleep(function() {});
    if (OstrelInput.available()) return 1;
    var now = performance.now();
    if (now - OstrelInput.lastYield < OstrelInput.YieldEveryMs) return 0;
    OstrelInput.lastYield = now;
    // A message to ourselves comes back after the messages already queued, without the few
    // milliseconds a timer would add.
    return Asyncify.handleSleep(function(wakeUp) {
      var channel = new MessageChannel();
      channel.port1.onmessage = function() {
        channel.port1.close();
        wakeUp(OstrelInput.available() ? 1 : 0);
      };
      channel.port2.postMessage(0);
    });
  },

  ostrelInputWait__deps: ['$OstrelInput'],
  ostrelInputWait: function(ms) {
    if (Asyncify.state !== Asyncify.State.Normal) return Asyncify.handleSleep(function() {});
    if (OstrelInput.available()) return;
    return Asyncify.handleSleep(function(wakeUp) {
      var timer = setTimeout(function() {
        OstrelInput.waiter = null;
        wakeUp();
      }, ms);
      OstrelInput.waiter = function() {
        clearTimeout(timer);
        wakeUp();
      };
      OstrelInput.lastYield = performance.now();
    });
  },
#else
  ostrelInputWaiting__deps: ['$OstrelInput'],
  ostrelInputWaiting: function() {
    OstrelInput.drain();
    return OstrelInput.available() ? 1 : 0;
  },

  ostrelInputWait__deps: ['$OstrelInput'],
  ostrelInputWait: function(ms) {
    OstrelInput.drain();
    if (OstrelInput.available() || !OstrelInput.header) return;
    Atomics.wait(OstrelInput.header, 0, OstrelInput.seen, ms);
  },
#endif

  ostrelInputRead__deps: ['$OstrelInput'],
  ostrelInputRead: function(buf, room) {
    var count = 0;
    while (count < room && OstrelInput.chunks.length) {
      var chunk = OstrelInput.chunks[0];
      var take = Math.min(room - count, chunk.length - OstrelInput.offset);
      HEAPU8.set(chunk.subarray(OstrelInput.offset, OstrelInput.offset + take), buf + count);
      count += take;
      OstrelInput.offset += take;
      if (OstrelInput.offset === chunk.length) {
        OstrelInput.chunks.shift();
        OstrelInput.offset = 0;
      }
    }
    if (count === 0 && OstrelInput.ended) return -1;
    return count;
  },
});

// The page's side of the engine: picks the build the page can run, starts it in its worker
// (web/engine-worker.js), sends it command lines and files and hands on its output lines.
//
// The shared and the threaded builds read their input from a ring in a SharedArrayBuffer, which
// only a cross-origin isolated page may have: a header of four 32-bit counters (bytes written, bytes
// read; both counted for ever, wrapping at 2^32) and RingBytes of data after it. A record is one
// kind byte, a 32-bit little-endian length and the payload; the written count moves only once a
// record is complete, and the engine's side (web/input_library.js) is woken through it.

export const RingBytes = 1 << 20;  // a power of two, above the longest input line the engine reads
export const TextRecord = 1;
export const FileRecord = 2;
export const EndRecord = 3;

// The builds that read the ring: "ostrel-threads" searches in threads of its own (its uci reply
// gives how many at most), "ostrel" is its one-thread twin.
export const RingBuilds = ['ostrel', 'ostrel-threads'];

// Which build a context can run: the one asked for when it can, else "ostrel-threads" where
// memory can be shared with a worker, else the message build "ostrel-async"; null when it has no
// WebAssembly or no workers at all.
export function pickBuild(context = globalThis, asked = null) {
  if (typeof context.WebAssembly !== 'object' || typeof context.Worker !== 'function') return null;
  const sharing = context.crossOriginIsolated === true && typeof context.SharedArrayBuffer === 'function';
  if (asked === 'ostrel-async' || (sharing && RingBuilds.includes(asked))) return asked;
  return sharing ? 'ostrel-threads' : 'ostrel-async';
}

const encoder = new TextEncoder();

export class Engine {
  // port: { post(message), listen(handler) } over the worker; build and base as the worker wants.
  constructor(port, build, base) {
    this.port = port;
    this.build = build;
    this.listeners = new Set();
    this.backlog = [];  // records the ring had no room for yet
    this.exited = new Promise(resolve => { this.resolveExit = resolve; });
    this.ready = new Promise((resolve, reject) => {
      port.listen(message => {
        if (message.type === 'ready') resolve(this);
        else if (message.type === 'fail') reject(new Error(message.message));
        else if (message.type === 'exit') this.resolveExit(message.status);
        if (message.type === 'out' || message.type === 'err') {
          for (const listener of this.listeners) listener(message.line, message.type === 'err');
        }
      });
    });
    let ring = null;
    if (RingBuilds.includes(build)) {
      ring = new SharedArrayBuffer(16 + RingBytes);
      this.header = new Int32Array(ring, 0, 4);
      this.data = new Uint8Array(ring, 16);
    }
    port.post({ type: 'start', build, base, ring });
  }

  // listener(line, isDiagnostic) for every line the engine writes; returns the remover.
  onLine(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  send(line) { this.record(TextRecord, encoder.encode(line.endsWith('\n') ? line : `${line}\n`)); }

  // Puts a file into the engine's in-memory file system (before the lines sent after it).
  writeFile(name, bytes) {
    const nameBytes = encoder.encode(name);
    const payload = new Uint8Array(2 + nameBytes.length + bytes.length);
    payload[0] = nameBytes.length & 255;
    payload[1] = nameBytes.length >> 8;
    payload.set(nameBytes, 2);
    payload.set(bytes, 2 + nameBytes.length);
    this.record(FileRecord, payload);
  }

  // The end of the engine's input, as a GUI that closes its pipe.
  end() { this.record(EndRecord, new Uint8Array(0)); }

  record(kind, payload) {
    if (!this.header) {
      this.port.post({ type: 'input', kind, payload });
      return;
    }
    if (5 + payload.length > RingBytes) throw new Error(`a record of ${payload.length} bytes does not fit the ring`);
    this.backlog.push([kind, payload]);
    this.flush();
  }

  // Writes what the ring has room for; the rest waits for the engine to read, in order.
  flush() {
    const { header, data } = this;
    while (this.backlog.length) {
      const [kind, payload] = this.backlog[0];
      const written = Atomics.load(header, 0);
      const free = RingBytes - ((written - Atomics.load(header, 1)) >>> 0);
      if (free < 5 + payload.length) {
        if (!this.flushTimer) this.flushTimer = setTimeout(() => { this.flushTimer = null; this.flush(); }, 1);
        return;
      }
      const length = payload.length;
      const head = [kind, length & 255, (length >>> 8) & 255, (length >>> 16) & 255, length >>> 24];
      let at = written >>> 0;
      for (const byte of head) data[at++ & (RingBytes - 1)] = byte;
      const start = at & (RingBytes - 1);
      const first = Math.min(length, RingBytes - start);
      data.set(payload.subarray(0, first), start);
      if (first < length) data.set(payload.subarray(first), 0);
      Atomics.store(header, 0, (written + 5 + length) | 0);
      Atomics.notify(header, 0);
      this.backlog.shift();
    }
  }
}

// The engine in a browser worker; base is the folder (URL ending in "/") of the builds and the
// worker script.
export function startBrowserEngine(base, build = pickBuild()) {
  if (!build) return Promise.reject(new Error('this browser has no WebAssembly or no Web Workers'));
  const worker = new Worker(`${base}engine-worker.js`);
  const engine = new Engine({
    post: message => worker.postMessage(message),
    listen: handler => {
      worker.onmessage = event => handler(event.data);
      worker.onerror = event => handler({ type: 'fail', message: event.message || 'the worker failed to start' });
    },
  }, build, base);
  engine.worker = worker;
  return engine.ready;
}

// The engine's worker: loads one of the three web builds and runs the engine in it, as the
// engine's own thread (the threaded build starts its search threads in workers of its own from
// here). The page (web/engine.js) starts it with one message naming the build and, for the
// builds that read it, the input ring; after that the engine's output lines come back as
// messages. The same script runs as a node worker thread, which the tests use.
'use strict';

const inNode = typeof importScripts !== 'function' && typeof process === 'object' && !!process.versions?.node;

let post, listen;
if (inNode) {
  const { parentPort } = require('worker_threads');
  post = message => parentPort.postMessage(message);
  listen = handler => parentPort.on('message', handler);
} else {
  post = message => self.postMessage(message);
  listen = handler => { self.onmessage = event => handler(event.data); };
}

let engine = null;

listen(message => {
  if (message.type === 'start' && !engine) start(message);
  // The message build's input; the other two read the ring instead.
  else if (message.type === 'input' && engine?.ostrelReceive) engine.ostrelReceive(message.kind, message.payload);
});

// build: "ostrel", "ostrel-async" or "ostrel-threads"; base: the folder (URL or path) that holds it.
function start({ build, base, ring }) {
  engine = {
    arguments: [],
    ostrelRing: ring || null,
    print: line => post({ type: 'out', line }),
    printErr: line => post({ type: 'err', line }),
    // The runtime is up and the engine's main is about to run (and, in the builds that read the
    // ring, to keep this thread for ever).
    onRuntimeInitialized: () => post({ type: 'ready', build }),
    onExit: status => {
      post({ type: 'exit', status });
      if (!inNode) self.close();
    },
    onAbort: what => post({ type: 'fail', message: `the engine stopped: ${what}` }),
  };
  try {
    let factory;
    if (inNode) {
      const path = require('path');
      factory = require(path.join(base, `${build}.js`));
      // The emscripten 3.1.6 loader would fetch the binary by a file path; hand it over instead.
      engine.wasmBinary = require('fs').readFileSync(path.join(base, `${build}.wasm`));
    } else {
      const script = fetchOnce(`${base}${build}.js`);
      importScripts(script.url);
      factory = self.OstrelEngine;
      // Each thread worker of the threaded build loads the engine's script and its own worker
      // script: handed over as blobs fetched here once, they cost no request per thread (the
      // no-cache answers of a static host would be fetched again, in full, by each).
      const threadWorker = build === 'ostrel-threads' ? fetchOnce(`${base}${build}.worker.js`) : null;
      engine.locateFile = name => (threadWorker && name.endsWith('.worker.js') ? threadWorker.url : `${base}${name}`);
      engine.mainScriptUrlOrBlob = script.blob;
    }
    factory(engine).catch(error => post({ type: 'fail', message: String(error) }));
  } catch (error) {
    post({ type: 'fail', message: String(error) });
  }
}

// A script fetched once, as a blob and its object address; synchronous, as importScripts is, so
// that the worker starts the engine in the order it always has.
function fetchOnce(url) {
  const request = new XMLHttpRequest();
  request.open('GET', url, false);
  request.send();
  if (request.status !== 200) throw new Error(`${url}: HTTP ${request.status}`);
  const blob = new Blob([request.responseText], { type: 'text/javascript' });
  return { blob, url: URL.createObjectURL(blob) };
}

// What the web tests share: the engine of a web build started through its worker interface
// (web/engine.js and web/engine-worker.js, as the page uses them) in a node worker thread, and a
// reader that waits for the engine's lines.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';

import { Engine } from '../../web/engine.js';

export const SourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const BuildDir = path.resolve(SourceDir, process.env.WASM_BUILD || 'build-wasm');
export const Builds = ['ostrel', 'ostrel-async', 'ostrel-threads'];

// The line reader of one engine: every line kept, and waits that look at the lines from a mark on.
export class Lines {
  constructor(engine) {
    this.all = [];
    this.waiters = [];
    engine.onLine((line, diagnostic) => {
      if (diagnostic) return;
      this.all.push(line);
      for (const waiter of [...this.waiters]) waiter();
    });
  }

  mark() { return this.all.length; }

  // The first line from index `from` on that matches; fails after timeoutMs.
  waitFor(pattern, { from = 0, timeoutMs = 30000 } = {}) {
    return new Promise((resolve, reject) => {
      const check = () => {
        const index = this.all.findIndex((line, i) => i >= from && pattern.test(line));
        if (index < 0) return false;
        this.waiters = this.waiters.filter(w => w !== check);
        clearTimeout(timer);
        resolve(this.all[index]);
        return true;
      };
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter(w => w !== check);
        reject(new Error(`no line matching ${pattern} within ${timeoutMs} ms; the last ones:\n${this.all.slice(-8).join('\n')}`));
      }, timeoutMs);
      if (!check()) this.waiters.push(check);
    });
  }
}

// Starts a web build in a node worker thread, as a page would start it in its Web Worker.
export async function startEngine(build) {
  const worker = new Worker(readFileSync(path.join(SourceDir, 'web/engine-worker.js'), 'utf8'), { eval: true });
  const workerExit = new Promise(resolve => worker.on('exit', resolve));
  const engine = new Engine({ post: m => worker.postMessage(m), listen: h => worker.on('message', h) }, build, BuildDir);
  const lines = new Lines(engine);
  await engine.ready;
  return { engine, lines, worker, workerExit };
}

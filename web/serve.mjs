// A static server for the site `make wasm` assembles, on 127.0.0.1 only: `make serve`, and the
// browser test. It sends the two headers that make the page cross-origin isolated, so that it
// can share memory with the engine's worker and run the faster build; with --no-isolation it
// leaves them out, as most static hosts do, and the page falls back to the message build.
//
//   node web/serve.mjs SITE_DIR [--port N] [--no-isolation]     (PORT in the environment also)
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
};

// Serves root; resolves with the server once it listens (port 0 picks a free one).
export function serve(root, { port = 8080, isolated = true } = {}) {
  const base = path.resolve(root);
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let file = path.join(base, decodeURIComponent(url.pathname));
    if (!file.startsWith(base)) return finish(response, 403, 'forbidden');
    try {
      if (statSync(file).isDirectory()) file = path.join(file, 'index.html');
      statSync(file);
    } catch {
      return finish(response, 404, 'not found');
    }
    const headers = { 'Content-Type': Types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    response.writeHead(200, headers);
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

function finish(response, status, text) {
  response.writeHead(status, { 'Content-Type': 'text/plain' });
  response.end(text);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const portAt = args.indexOf('--port');
  const port = Number(portAt >= 0 ? args[portAt + 1] : process.env.PORT || 8080);
  const root = args.find((a, i) => !a.startsWith('--') && (portAt < 0 || i !== portAt + 1)) || 'build-wasm/site';
  const isolated = !args.includes('--no-isolation');
  const server = await serve(root, { port, isolated });
  console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/ (${isolated ? 'cross-origin isolated' : 'not isolated'}); Ctrl+C ends it`);
}

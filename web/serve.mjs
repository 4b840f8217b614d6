// A static server for the site `make wasm` assembles, on 127.0.0.1 only: `make serve`, and the
// browser test. It sends the two headers that make the page cross-origin isolated, so that it
// can share memory with the engine's worker and run the faster build; with --no-isolation it
// leaves them out, as most static hosts do, and the page falls back to the message build.
// As a static host does, it sends text gzipped to a browser that takes it, and a validator
// (ETag) with every file, so that a reload asks "changed?" and gets a bodiless 304 back instead
// of every byte again.
//
//   node web/serve.mjs SITE_DIR [--port N] [--no-isolation]     (PORT in the environment also)
import { createReadStream, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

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
  '.tsv': 'text/tab-separated-values; charset=utf-8',
};
const Compressible = /^(text\/|application\/(json|wasm))/;

// Serves root; resolves with the server once it listens (port 0 picks a free one). onResponse,
// when given, hears every answer as { url, status, bytes } (the body's bytes as sent), which is
// how the browser test counts what one load of the page costs.
export function serve(root, { port = 8080, isolated = true, onResponse = null } = {}) {
  const base = path.resolve(root);
  const gzipped = new Map();  // file -> { mtimeMs, body }
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let file = path.join(base, decodeURIComponent(url.pathname));
    const answer = (status, headers, body) => {
      response.writeHead(status, headers);
      onResponse?.({ url: url.pathname, status, bytes: body?.length ?? 0 });
      if (body === undefined || Buffer.isBuffer(body) || typeof body === 'string') response.end(body);
      else body.pipe(response);
    };
    if (!file.startsWith(base)) return answer(403, { 'Content-Type': 'text/plain' }, 'forbidden');
    let stat;
    try {
      stat = statSync(file);
      if (stat.isDirectory()) {
        file = path.join(file, 'index.html');
        stat = statSync(file);
      }
    } catch {
      return answer(404, { 'Content-Type': 'text/plain' }, 'not found');
    }
    const type = Types[path.extname(file)] || 'application/octet-stream';
    const tag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache', ETag: tag, Vary: 'Accept-Encoding' };
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    if (request.headers['if-none-match'] === tag) return answer(304, headers);
    if (Compressible.test(type) && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      let entry = gzipped.get(file);
      if (!entry || entry.mtimeMs !== stat.mtimeMs) {
        entry = { mtimeMs: stat.mtimeMs, body: gzipSync(readFileSync(file)) };
        gzipped.set(file, entry);
      }
      return answer(200, { ...headers, 'Content-Encoding': 'gzip', 'Content-Length': entry.body.length }, entry.body);
    }
    const stream = createReadStream(file);
    stream.length = stat.size;
    answer(200, { ...headers, 'Content-Length': stat.size }, stream);
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const portAt = args.indexOf('--port');
  const port = Number(portAt >= 0 ? args[portAt + 1] : process.env.PORT || 8080);
  const root = args.find((a, i) => !a.startsWith('--') && (portAt < 0 || i !== portAt + 1)) || 'build-wasm/site';
  const isolated = !args.includes('--no-isolation');
  try {
    const server = await serve(root, { port, isolated });
    console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/ (${isolated ? 'cross-origin isolated' : 'not isolated'}); Ctrl+C ends it`);
  } catch (error) {
    const why = error.code === 'EADDRINUSE' ? `port ${port} is already in use (another \`make serve\`?); PORT=N picks another`
      : error.code === 'EACCES' ? `port ${port} needs privileges this user lacks; PORT=N picks another` : error.message;
    console.error(`serve.mjs: cannot serve on 127.0.0.1:${port}: ${why}`);
    process.exit(1);
  }
}

// A static server for a built page's folder, on this machine only:
//   node web/serve.mjs FOLDER PORT
// Files are sent with the types a browser insists on (WebAssembly is compiled while it loads
// only as application/wasm) and are checked again on every load, so that a new build shows at
// once; the service worker keeps them for offline use. Only files whose real path is inside the
// folder are sent, and only to requests that name this machine (no other site's name that was
// made to resolve here reaches it), with the page's Content-Security-Policy.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

// What the page may load: its own scripts, styles and workers, WebAssembly compiled from its own
// file, pictures from itself and from the data: and blob: addresses it makes of chosen files.
// index.html carries the same in a meta element for static hosts (web/tools.test.mjs checks);
// the header adds what a meta element cannot say.
export const kPolicy =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; worker-src 'self'; " +
  "img-src 'self' data: blob:; object-src 'none'; base-uri 'none'; form-action 'none'";
const kHeaders = {
  'Content-Security-Policy': `${kPolicy}; frame-ancestors 'none'`,
  'X-Content-Type-Options': 'nosniff',
};

// Whether a request's Host header names this machine on PORT: 127.0.0.1, localhost or [::1].
export function hostAllowed(host, port) {
  if (typeof host !== 'string') return false;
  const named = host.toLowerCase();
  return ['127.0.0.1', 'localhost', '[::1]'].some((name) => named === `${name}:${port}` || (port === 80 && named === name));
}

// The file a request's path names inside the folder, or null when it names none there.
export function fileFor(folder, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const file = path.resolve(folder, `.${path.posix.normalize(`/${decoded}`)}`);
  if (file !== folder && !file.startsWith(folder + path.sep)) return null;
  return decoded.endsWith('/') ? path.join(file, 'index.html') : file;
}

export function typeOf(file) {
  return kTypes[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
}

// The file's real path when it is inside the folder whose real path is ROOT, else null: a
// symbolic link in the folder to anywhere else is not followed out of it.
async function realFileIn(root, file) {
  try {
    const real = await fs.promises.realpath(file);
    return real.startsWith(root + path.sep) ? real : null;
  } catch {
    return null;
  }
}

export function serve(folder, port, host = '127.0.0.1') {
  const root = fs.realpathSync(path.resolve(folder));
  const server = http.createServer(async (request, response) => {
    const refuse = (status, text) => {
      response.writeHead(status, { ...kHeaders, 'Content-Type': 'text/plain; charset=utf-8' });
      response.end(request.method === 'HEAD' ? undefined : `${text}\n`);
    };
    const { port: listening } = server.address();
    if (!hostAllowed(request.headers.host, listening)) {
      return refuse(421, `this server answers only to 127.0.0.1, localhost and [::1] on port ${listening}`);
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') return refuse(405, 'only GET and HEAD');
    const named = fileFor(root, request.url ?? '/');
    const file = named && (await realFileIn(root, named));
    if (!file) return refuse(404, 'not found');
    fs.stat(file, (error, stats) => {
      if (error || !stats.isFile()) return refuse(404, 'not found');
      response.writeHead(200, { ...kHeaders, 'Content-Type': typeOf(named), 'Content-Length': stats.size, 'Cache-Control': 'no-cache' });
      if (request.method === 'HEAD') return response.end();
      fs.createReadStream(file).on('error', () => response.destroy()).pipe(response);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolve(server);
    });
  });
}

// Run as a program, not imported.
if (process.argv[1] && import.meta.url === pathToFileURL(fs.realpathSync(process.argv[1])).href) {
  const [folder, portText] = process.argv.slice(2);
  const port = Number(portText);
  if (!folder || !Number.isInteger(port) || port < 1 || port > 65535) {
    console.error('usage: node serve.mjs FOLDER PORT');
    process.exit(2);
  }
  if (!fs.existsSync(path.join(folder, 'index.html'))) {
    console.error(`serve: ${folder} holds no index.html; build the page first (scripts/build-web)`);
    process.exit(1);
  }
  try {
    await serve(folder, port);
  } catch (error) {
    const why = error.code === 'EADDRINUSE' ? `port ${port} is in use; choose another with --port N` : error.message;
    console.error(`serve: cannot listen on 127.0.0.1:${port}: ${why}`);
    process.exit(1);
  }
  console.log(`Sigilwork is at http://127.0.0.1:${port}/ (Ctrl+C stops it)`);
  process.on('SIGINT', () => process.exit(0));
  process.on('SIGTERM', () => process.exit(0));
}

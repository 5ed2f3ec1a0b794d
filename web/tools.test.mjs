// The page's build and serving tools: the static server that scripts/run-web starts, and the
// stamp that tells the service worker which files to keep.
//   node --test web/tools.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { scratch } from './core/test/scratch.mjs';
import { hostAllowed, kPolicy, serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// A scratch folder of these files, removed after the test T.
function folderWith(t, files) {
  const folder = scratch(t, 'sigilwork-tools-');
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), text);
  }
  return folder;
}

// A raw request, so that paths reach the server exactly as written ("..", "%2e%2e"); HEADERS
// may name another Host.
function get(port, target, method = 'GET', headers = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request({ host: '127.0.0.1', port, path: target, method, headers }, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () =>
        resolve({ status: response.statusCode, type: response.headers['content-type'], headers: response.headers, body: Buffer.concat(parts).toString() }));
    });
    request.on('error', reject);
    request.end();
  });
}

test('the server sends the folder\'s files with their types and nothing outside it', async (t) => {
  const outside = folderWith(t, { 'secret.txt': 'outside' });
  const folder = folderWith(t, {
    'index.html': '<p>page',
    'sigilwork-core.wasm': 'wasm',
    'manifest.webmanifest': '{}',
    'main.mjs': 'js',
    'sw.js': 'worker',
    'a b.css': 'css',
    'sub/index.html': 'sub page',
  });
  const server = await serve(folder, 0);
  const { port } = server.address();
  try {
    const cases = [
      ['/', 200, 'text/html; charset=utf-8', '<p>page'],
      ['/index.html?v=2#top', 200, 'text/html; charset=utf-8', '<p>page'],
      ['/sigilwork-core.wasm', 200, 'application/wasm', 'wasm'],
      ['/manifest.webmanifest', 200, 'application/manifest+json', '{}'],
      ['/main.mjs', 200, 'text/javascript; charset=utf-8', 'js'],
      ['/sw.js', 200, 'text/javascript; charset=utf-8', 'worker'],
      ['/a%20b.css', 200, 'text/css; charset=utf-8', 'css'],
      ['/sub/', 200, 'text/html; charset=utf-8', 'sub page'],
      ['/sub', 404],
      ['/missing.js', 404],
      ['/../secret.txt', 404],
      [`/..${path.sep}..${outside}/secret.txt`, 404],
      ['/%2e%2e/%2e%2e' + outside + '/secret.txt', 404],
      ['/..%2f..%2f' + outside.slice(1).replaceAll('/', '%2f') + '%2fsecret.txt', 404],
      ['/%00index.html', 404],
      ['/%E0%A4%A', 404],
    ];
    for (const [target, status, type, body] of cases) {
      const answer = await get(port, target);
      assert.equal(answer.status, status, target);
      if (type) assert.equal(answer.type, type, target);
      if (body) assert.equal(answer.body, body, target);
      assert.ok(!answer.body.includes('outside'), target);
    }
    assert.equal((await get(port, '/', 'POST')).status, 405);
    assert.equal((await get(port, '/main.mjs', 'HEAD')).body, '');
  } finally {
    server.close();
  }
});

test('a symbolic link is followed only to a file inside the folder', async (t) => {
  const outside = folderWith(t, { 'secret.txt': 'outside', 'dir/secret.txt': 'outside' });
  const folder = folderWith(t, { 'index.html': '<p>page', 'sub/page.html': 'sub page' });
  const links = {
    'passwd': '/etc/passwd',
    'secret.txt': path.join(outside, 'secret.txt'),
    'outside': path.join(outside, 'dir'),
    'up.txt': '../secret.txt',
    'alias.html': 'index.html',
    'inner': 'sub',
    'dangling.html': 'missing.html',
  };
  for (const [name, target] of Object.entries(links)) fs.symlinkSync(target, path.join(folder, name));
  // The folder itself may be reached through a link: its real path is what counts.
  const viaLink = path.join(folderWith(t, {}), 'page');
  fs.symlinkSync(folder, viaLink);
  for (const served of [folder, viaLink]) {
    const server = await serve(served, 0);
    const { port } = server.address();
    try {
      for (const [target, status, body] of [
        ['/passwd', 404], ['/secret.txt', 404], ['/outside/secret.txt', 404], ['/up.txt', 404], ['/dangling.html', 404],
        ['/alias.html', 200, '<p>page'], ['/inner/page.html', 200, 'sub page'], ['/', 200, '<p>page'],
      ]) {
        const answer = await get(port, target);
        assert.equal(answer.status, status, `${served}: ${target}`);
        if (body) assert.equal(answer.body, body, `${served}: ${target}`);
        assert.ok(!answer.body.includes('outside') && !answer.body.includes('root:'), `${served}: ${target}`);
      }
    } finally {
      server.close();
    }
  }
});

test('only requests that name this machine on its port are answered', async (t) => {
  const server = await serve(folderWith(t, { 'index.html': '<p>page' }), 0);
  const { port } = server.address();
  try {
    const cases = [
      [`127.0.0.1:${port}`, 200], [`localhost:${port}`, 200], [`LocalHost:${port}`, 200], [`[::1]:${port}`, 200],
      [`evil.example:${port}`, 421], [`127.0.0.1.evil.example:${port}`, 421], [`localhost.:${port}`, 421],
      ['localhost', 421], ['127.0.0.1', 421], [`localhost:${port + 1}`, 421], [`127.0.0.1:${port}0`, 421],
      [`[::2]:${port}`, 421], [`user@localhost:${port}`, 421],
    ];
    for (const [host, status] of cases) {
      const answer = await get(port, '/', 'GET', { host });
      assert.equal(answer.status, status, `Host: ${host}`);
      if (status !== 200) {
        assert.match(answer.body, /^this server answers only to 127\.0\.0\.1, localhost and \[::1\]/, host);
        assert.ok(!answer.body.includes('<p>page'), host);
      }
    }
    // No Host at all, as HTTP/1.0 allows.
    const raw = await new Promise((resolve, reject) => {
      const socket = net.connect(port, '127.0.0.1', () => socket.end('GET / HTTP/1.0\r\n\r\n'));
      const parts = [];
      socket.on('data', (part) => parts.push(part));
      socket.on('end', () => resolve(Buffer.concat(parts).toString()));
      socket.on('error', reject);
    });
    assert.match(raw, /^HTTP\/1\.[01] 421 /);
    assert.ok(!raw.includes('<p>page'));
  } finally {
    server.close();
  }
  // On port 80 a browser leaves the port out.
  assert.equal(hostAllowed('localhost', 80), true);
  assert.equal(hostAllowed('[::1]', 80), true);
  assert.equal(hostAllowed('localhost', 8000), false);
  assert.equal(hostAllowed(undefined, 80), false);
});

test('every answer carries nosniff and the page\'s policy, which index.html carries too', async (t) => {
  const server = await serve(folderWith(t, { 'index.html': '<p>page', 'main.mjs': 'js' }), 0);
  const { port } = server.address();
  try {
    for (const [target, status, headers] of [['/', 200], ['/main.mjs', 200], ['/missing', 404], ['/', 405, { 'x-method': 'POST' }], ['/', 421, { host: 'evil.example' }]]) {
      const answer = await get(port, target, status === 405 ? 'POST' : 'GET', headers);
      assert.equal(answer.status, status, target);
      assert.equal(answer.headers['x-content-type-options'], 'nosniff', `${status} ${target}`);
      assert.equal(answer.headers['content-security-policy'], `${kPolicy}; frame-ancestors 'none'`, `${status} ${target}`);
    }
  } finally {
    server.close();
  }
  // A static host sends no header: the page's meta element says the same, before anything that
  // it governs, and the page has no inline script or handler that the policy would refuse.
  const page = fs.readFileSync(path.join(here, 'index.html'), 'utf8');
  const metas = [...page.matchAll(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/g)];
  assert.equal(metas.length, 1);
  assert.equal(metas[0][1], kPolicy);
  assert.ok(metas[0].index < page.search(/<script|<link|<style/), 'the policy comes first');
  for (const [script] of page.matchAll(/<script\b[^>]*>/g)) assert.match(script, /\bsrc="[^"]+"/, script);
  assert.doesNotMatch(page, /<style|\son[a-z]+=|\sstyle=|javascript:/i);
  // Each script the page names is a file of the page's own.
  for (const [, name] of page.matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g)) {
    const source = name.replace(/\.mjs$/, '.mts');
    assert.ok(fs.existsSync(path.join(here, name)) || fs.existsSync(path.join(here, 'src', source)), name);
  }
});

test('the worker is stamped with the build\'s files and a digest that follows every byte', (t) => {
  const folder = folderWith(t, { 'sw.js': '"use strict";\nconst worker = self;\n', 'index.html': 'a', 'main.mjs': 'b', '.hidden': 'c' });
  const stamp = () => {
    execFileSync(process.execPath, [path.join(here, 'stamp-sw.mjs'), folder], { stdio: 'pipe' });
    const script = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8');
    const line = script.split('\n').find((l) => l.startsWith('const SIGILWORK_BUILD = '));
    return { script, build: JSON.parse(line.slice('const SIGILWORK_BUILD = '.length, -1)) };
  };
  const first = stamp();
  assert.deepEqual(first.build.files, ['index.html', 'main.mjs']);
  // The strict directive stays the first statement; stamped again, the worker is the same.
  assert.ok(first.script.startsWith('"use strict";\nconst SIGILWORK_BUILD = '));
  assert.equal(stamp().script, first.script);
  fs.writeFileSync(path.join(folder, 'main.mjs'), 'B');
  const changed = stamp();
  assert.notEqual(changed.build.version, first.build.version);
  assert.equal(changed.script.match(/SIGILWORK_BUILD = /g).length, 1);
});

test('the page is stamped with a modulepreload for every module main.mjs imports, main.mjs first', (t) => {
  const folder = folderWith(t, {
    'index.html': '<head>\n<!-- modulepreload -->\n<script type="module" src="main.mjs"></script>',
    'main.mjs': "import core from './core.mjs';\nimport { EditorPage } from './editor.mjs';\nimport './side.mjs';\n",
    'editor.mjs': "import { History } from './undo.mjs';\nexport { Menu } from \"./menu.mjs\";\nimport { Picture } from './core.mjs';\nconst later = () => import('./pictures.mjs');\n",
    'undo.mjs': 'export class History {}',
    'menu.mjs': '',
    'side.mjs': '',
    'core.mjs': '',
    'pictures.mjs': '',
    'types.mjs': 'export {};',
    'sw.js': '',
  });
  execFileSync(process.execPath, [path.join(here, 'stamp-preload.mjs'), folder], { stdio: 'pipe' });
  const links = ['main.mjs', 'core.mjs', 'editor.mjs', 'side.mjs', 'undo.mjs', 'menu.mjs'].map((name) => `<link rel="modulepreload" href="${name}">`);
  assert.equal(fs.readFileSync(path.join(folder, 'index.html'), 'utf8'), `<head>\n${links.join('\n')}\n<script type="module" src="main.mjs"></script>`);
  // Stamped once, the page has no mark left, and a second stamp says so rather than stamping twice.
  assert.throws(() => execFileSync(process.execPath, [path.join(here, 'stamp-preload.mjs'), folder], { stdio: 'pipe' }), /no <!-- modulepreload -->/);
});

// Screenshots of the page at a laptop's size and a phone's, the large app icons editor filled
// from a folder of pictures (fitted, both densities) as a person fills it, in one engine:
//   node web/test/screenshots.mjs OUT PICTURES [chromium|firefox|webkit]   (scripts/screenshots runs it)
// Writes OUT/web-editor.png (1366 × 768) and OUT/web-phone.png (390 × 844) of build-web/ in
// headless Chromium, which plays a phone (touch, its viewport) too; OUT/web-editor-ENGINE.png and
// OUT/web-phone-ENGINE.png in Firefox ESR and WebKitGTK, through the drivers of engines.mjs,
// whose phone is a window of the phone's size.
import fs from 'node:fs';
import path from 'node:path';

import { launch, serve } from './harness.mjs';
import * as engines from './engines.mjs';
import * as user from './user.mjs';

const [out, pictures, engineName = 'chromium'] = process.argv.slice(2);
if (!out || !pictures || !(engineName in engines.engines)) {
  console.error('usage: node web/test/screenshots.mjs OUT PICTURES [chromium|firefox|webkit]');
  process.exit(2);
}
const files = fs.readdirSync(pictures).sort().map((name) => path.join(pictures, name));
const suffix = engineName === 'chromium' ? '' : `-${engineName}`;

const shots = [
  { file: `web-editor${suffix}.png`, viewport: { width: 1366, height: 768 } },
  { file: `web-phone${suffix}.png`, viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true },
];

// The same steps through a driver: one page a shot, resized before it is filled.
async function throughDriver() {
  const engine = await engines.engines[engineName]();
  const server = await serve();
  const browser = await engine.start({ windows: true });
  try {
    for (const { file, viewport } of shots) {
      const page = await browser.newPage();
      try {
        await page.resize(viewport.width, viewport.height);
        await engines.openPage(page, server.url);
        await engines.chooseKind(page, 'large');
        await engines.setFit(page, true);
        await engines.loadAll(page, 'high', files);
        await engines.loadAll(page, 'low', files);
        await engines.fill(page, 'input#pack-name', 'Sample');
        // No focus left on the last control used, and the pointer gone from it.
        await page.evaluate(() => {
          document.activeElement?.blur();
          document.body.dispatchEvent(new PointerEvent('pointerover', { bubbles: true }));
          scrollTo(0, 0);
        });
        await page.screenshot(path.join(out, file));
      } finally {
        await page.close();
      }
    }
    console.log(`${engine.name} ${browser.version}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

if (engineName !== 'chromium') {
  await throughDriver();
  console.log(`web screenshots in ${out}/: ${shots.map((shot) => shot.file).join(' ')}`);
  process.exit(0);
}

const server = await serve();
const browser = await launch();
try {
  for (const { file, viewport, ...device } of shots) {
    const context = await browser.newContext({ viewport, ...device });
    const page = await context.newPage();
    await user.openPage(page, server.url);
    await user.chooseKind(page, 'large');
    await user.setFit(page, true);
    await user.loadAll(page, 'high', files);
    await user.loadAll(page, 'low', files);
    await page.getByLabel('Pack name', { exact: true }).fill('Sample');
    // No focus ring or hover left on the last control used.
    await page.evaluate(() => document.activeElement?.blur());
    await page.mouse.move(0, 0);
    await page.screenshot({ path: path.join(out, file) });
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(`web screenshots in ${out}/: ${shots.map((shot) => shot.file).join(' ')}`);

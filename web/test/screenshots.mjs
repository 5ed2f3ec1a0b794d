// Screenshots of the page in headless Chromium, at a laptop's size and a phone's, the large app
// icons editor filled from a folder of pictures (fitted, both densities) as a person fills it:
//   node web/test/screenshots.mjs OUT PICTURES   (scripts/screenshots runs it)
// Writes OUT/web-editor.png (1366 × 768) and OUT/web-phone.png (390 × 844) of build-web/.
import fs from 'node:fs';
import path from 'node:path';

import { launch, serve } from './harness.mjs';
import * as user from './user.mjs';

const [out, pictures] = process.argv.slice(2);
if (!out || !pictures) {
  console.error('usage: node web/test/screenshots.mjs OUT PICTURES');
  process.exit(2);
}
const files = fs.readdirSync(pictures).sort().map((name) => path.join(pictures, name));

const shots = [
  { file: 'web-editor.png', viewport: { width: 1366, height: 768 } },
  { file: 'web-phone.png', viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true },
];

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

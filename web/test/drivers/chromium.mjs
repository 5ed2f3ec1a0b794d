// Debian's Chromium through playwright-core, as page.test.mjs drives it, filling the drivers'
// interface (see ../engines.mjs).
import fs from 'node:fs';

import { launch } from '../harness.mjs';

export const name = 'Chromium';

export async function start() {
  const browser = await launch();
  return {
    version: browser.version(),
    async newPage() {
      const context = await browser.newContext({ viewport: { width: 1366, height: 768 }, acceptDownloads: true });
      context.setDefaultTimeout(30000);
      const page = await context.newPage();
      return {
        goto: (url) => page.goto(url).then(() => undefined),
        evaluate: (fn, ...args) => page.evaluate(`(${fn})(...${JSON.stringify(args)})`),
        setFiles: (css, files) => page.locator(css).setInputFiles(files),
        click: (css) => page.locator(css).click(),
        nextDownload: () =>
          page.waitForEvent('download', { timeout: 30000 }).then(
            async (download) => ({ fileName: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) }),
            () => null),
        resize: (width, height) => page.setViewportSize({ width, height }),
        screenshot: (file) => page.screenshot({ path: file }).then(() => undefined),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

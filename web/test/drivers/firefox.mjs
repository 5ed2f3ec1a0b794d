// Debian's Firefox ESR through puppeteer-core over WebDriver BiDi, headless, filling the
// drivers' interface (see ../engines.mjs). Puppeteer makes the profile in the temporary folder
// and removes it on close; downloads, and whatever else the browser writes, go to a folder of
// this run, removed on close.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

import { takeDownload } from './downloads.mjs';
import { browserEnvironment } from './environment.mjs';

export const name = 'Firefox';
const browserPath = process.env.SIGILWORK_FIREFOX ?? '/usr/bin/firefox-esr';

export async function start() {
  if (!fs.existsSync(browserPath)) {
    throw new Error(`no browser at ${browserPath}: install Debian's firefox-esr (scripts/install-deps --web-tests)`);
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sigilwork-firefox-'));
  const downloads = path.join(dir, 'downloads');
  let browser;
  try {
    fs.mkdirSync(downloads);
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: browserPath,
      headless: true,
      env: browserEnvironment(dir),
      extraPrefsFirefox: {
        'browser.download.folderList': 2,
        'browser.download.dir': downloads,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
        // Nothing but this machine: every other address goes to a proxy on a port where nothing
        // listens, and no updates, reports or suggestions are asked for.
        'network.proxy.type': 1,
        'network.proxy.http': '127.0.0.1',
        'network.proxy.http_port': 9,
        'network.proxy.ssl': '127.0.0.1',
        'network.proxy.ssl_port': 9,
        'network.proxy.no_proxies_on': '127.0.0.1, localhost',
        'network.proxy.allow_hijacking_localhost': false,
        'app.update.enabled': false,
        'datareporting.policy.dataSubmissionEnabled': false,
        'browser.safebrowsing.malware.enabled': false,
        'browser.safebrowsing.phishing.enabled': false,
        'browser.safebrowsing.downloads.enabled': false,
        'extensions.update.enabled': false,
      },
    });
  } catch (error) {
    fs.rmSync(dir, { recursive: true, force: true });
    throw error;
  }
  const version = await browser.version();
  return {
    version,
    async newPage() {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      page.setDefaultTimeout(30000);
      await page.setViewport({ width: 1366, height: 768 });
      return {
        goto: (url) => page.goto(url).then(() => undefined),
        evaluate: (fn, ...args) => page.evaluate(`(${fn})(...${JSON.stringify(args)})`),
        async setFiles(css, files) {
          const input = await page.waitForSelector(css);
          await input.uploadFile(...files);
          await input.dispose();
        },
        click: (css) => page.locator(css).click(),
        nextDownload: () => takeDownload(downloads),
        resize: (width, height) => page.setViewport({ width, height }),
        screenshot: (file) => page.screenshot({ path: file }).then(() => undefined),
        close: () => context.close(),
      };
    },
    async close() {
      try {
        await browser.close();
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    },
  };
}

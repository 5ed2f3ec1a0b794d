// WebKitGTK through webkit2gtk-driver's WebKitWebDriver and selenium-webdriver, its MiniBrowser
// on a private Xvfb, filling the drivers' interface (see ../engines.mjs). Each page is a session
// of its own, a browser with fresh storage; everything it writes is in a folder of this run,
// removed on close.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { Builder, By } from 'selenium-webdriver';
import { findFreePort } from 'selenium-webdriver/net/portprober.js';
import remote from 'selenium-webdriver/remote/index.js';

import { takeDownload } from './downloads.mjs';
import { browserEnvironment } from './environment.mjs';
import { startXvfb } from './xvfb.mjs';

export const name = 'WebKitGTK';
const kSessionSeconds = 10;
const kSessionAttempts = 6;
const driverPath = process.env.SIGILWORK_WEBKIT_DRIVER ?? '/usr/bin/WebKitWebDriver';
// Nothing but this machine: every other address goes to a proxy on a port where nothing listens.
const kNoNetwork = { proxyType: 'manual', httpProxy: '127.0.0.1:9', sslProxy: '127.0.0.1:9', noProxy: ['127.0.0.1', 'localhost'] };

// windows: scripts may open windows, as resize() does for a phone's view; the engine tests keep
// MiniBrowser's own options.
export async function start({ windows = false } = {}) {
  if (!fs.existsSync(driverPath)) {
    throw new Error(`no WebKitWebDriver at ${driverPath}: install Debian's webkit2gtk-driver (scripts/install-deps --web-tests)`);
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sigilwork-webkit-'));
  const downloads = path.join(dir, 'downloads');
  let display;
  const services = new Set();
  const close = async () => {
    try {
      for (const service of services) await service.kill();
      await display?.close();
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  };
  try {
    const env = browserEnvironment(dir);
    // GLib's download folder, which MiniBrowser saves into.
    fs.mkdirSync(downloads);
    fs.writeFileSync(path.join(env.XDG_CONFIG_HOME, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
    display = await startXvfb(dir);
    Object.assign(env, display.env);
    const log = process.env.SIGILWORK_WEBKIT_LOG;
    let version;
    // A session on a driver of its own, so that a driver that ends (WebKitWebDriver 2.50 aborts on
    // a command that overlaps another) takes only its own session with it.
    const startSession = async () => {
      const port = await findFreePort();
      const stdio = log ? ['ignore', fs.openSync(log, 'a'), fs.openSync(log, 'a')] : 'ignore';
      const service = new remote.DriverService(driverPath, { port, args: [`--port=${port}`, '--host=local'], env, loopback: true, stdio });
      services.add(service);
      let driver;
      const end = async () => {
        try {
          // A driver that ended itself has ended its browser too.
          await driver?.quit().catch((error) => {
            if (error.code !== 'ECONNREFUSED') throw error;
          });
        } finally {
          services.delete(service);
          await service.kill();
        }
      };
      let timer;
      const late = new Promise((resolve, reject) => {
        timer = setTimeout(() => reject(Object.assign(new Error(`no WebKit session after ${kSessionSeconds} s`), { giveUp: true })), kSessionSeconds * 1000);
      });
      try {
        const building = new Builder().usingServer(await service.start(30000)).withCapabilities({
            browserName: 'MiniBrowser',
            proxy: kNoNetwork,
            ...(windows && { 'webkitgtk:browserOptions': { args: ['--automation', '--javascript-can-open-windows-automatically=true'] } }),
          }).build();
        building.catch(() => {});
        driver = await Promise.race([building, late]);
        version ??= (await driver.getCapabilities()).get('browserVersion');
        // Every command bounded, as the other drivers' are: a load may otherwise take 300 s.
        await driver.manage().setTimeouts({ pageLoad: 30000, script: 30000 });
        await driver.manage().window().setRect({ width: 1366, height: 768 });
      } catch (error) {
        await end();
        throw error;
      } finally {
        clearTimeout(timer);
      }
      return { driver, end };
    };
    return {
      get version() {
        return version;
      },
      async newPage() {
        // WebKitWebDriver 2.50.6 now and then waits for ever for a MiniBrowser that never comes
        // (in a CI run, for about half the sessions; one that comes takes under 2 s): a session
        // that has not begun in kSessionSeconds is given up, with its driver, and tried again.
        let session;
        for (let attempt = 1; !session; ++attempt) {
          try {
            session = await startSession();
          } catch (error) {
            if (!error.giveUp) throw error;
            if (attempt === kSessionAttempts) throw Object.assign(new Error(`${error.message}, ${kSessionAttempts} times`), { giveUp: true });
          }
        }
        const { driver, end } = session;
        const find = async (css) => {
          for (const end = Date.now() + 30000; ; await sleep(50)) {
            const found = await driver.findElements(By.css(css));
            if (found.length > 0 || Date.now() > end) {
              if (found.length === 0) throw new Error(`no element ${css}`);
              return found[0];
            }
          }
        };
        return {
          goto: (address) => driver.get(address),
          evaluate: (fn, ...args) => driver.executeScript(`return (${fn})(...${JSON.stringify(args)})`),
          // WebDriver takes the files of a multiple input one a line.
          setFiles: async (css, files) => (await find(css)).sendKeys(files.join('\n')),
          click: async (css) => (await find(css)).click(),
          nextDownload: () => takeDownload(downloads),
          // WebDriver sizes the window: it is made larger by what its frame takes from the view.
          // MiniBrowser's toolbar keeps a window wider than a phone; a pop-up window has none,
          // and the page goes there.
          async resize(width, height) {
            const view = () => driver.executeScript('return [innerWidth, innerHeight]');
            for (let attempt = 0; attempt < 3; ++attempt) {
              const rect = await driver.manage().window().getRect();
              const [innerWidth, innerHeight] = await view();
              if (innerWidth === width && innerHeight === height) return;
              await driver.manage().window().setRect({ width: rect.width + width - innerWidth, height: rect.height + height - innerHeight });
            }
            const before = await driver.getAllWindowHandles();
            await driver.executeScript(`window.open('about:blank', '', 'popup,width=${width},height=${height}')`);
            for (const end = Date.now() + 10000; ; await sleep(100)) {
              const opened = (await driver.getAllWindowHandles()).find((handle) => !before.includes(handle));
              if (opened) {
                await driver.switchTo().window(opened);
                break;
              }
              if (Date.now() > end) throw new Error(`no window of ${width} × ${height}`);
            }
            const [innerWidth, innerHeight] = await view();
            if (innerWidth !== width || innerHeight !== height) throw new Error(`a window of ${innerWidth} × ${innerHeight}, not ${width} × ${height}`);
          },
          screenshot: async (file) => fs.writeFileSync(file, Buffer.from(await driver.takeScreenshot(), 'base64')),
          close: end,
        };
      },
      close,
    };
  } catch (error) {
    await close();
    throw error;
  }
}

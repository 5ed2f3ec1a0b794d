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
const driverPath = process.env.SIGILWORK_WEBKIT_DRIVER ?? '/usr/bin/WebKitWebDriver';

export async function start() {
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
    return {
      get version() {
        return version;
      },
      // A driver of its own for each session, so that a driver that ends (WebKitWebDriver 2.50
      // aborts on a command that overlaps another) takes only its own session with it.
      async newPage() {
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
        try {
          driver = await new Builder().usingServer(await service.start(30000)).withCapabilities({ browserName: 'MiniBrowser' }).build();
          version ??= (await driver.getCapabilities()).get('browserVersion');
          await driver.manage().window().setRect({ width: 1366, height: 768 });
        } catch (error) {
          await end();
          throw error;
        }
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

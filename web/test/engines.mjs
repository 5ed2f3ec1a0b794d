// The page's main paths written once over a small driver interface, which drivers/chromium.mjs
// (playwright-core), drivers/firefox.mjs (puppeteer-core over WebDriver BiDi) and
// drivers/webkit.mjs (selenium-webdriver and WebKitWebDriver) each fill:
//   start({ windows })           browser { version, newPage() -> page, close() }; windows: the
//                                page may open windows, which resize() may need
//   page.goto(url)               loaded
//   page.evaluate(fn, ...args)   fn's source run in the page on JSON arguments; its result
//   page.setFiles(css, files)    the files chosen in the file input CSS selects
//   page.click(css)              a click on the element, as the pointer makes one
//   page.nextDownload()          the next download, { fileName, bytes }, or null after 30 s
//   page.resize(width, height)   the viewport of that size in CSS pixels (screenshots.mjs)
//   page.screenshot(file)        the viewport as a PNG file
//   page.close()                 gone, with its storage
// Everything else a person does (typing, colours, drops) is events in the page, the same for
// each engine.
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

export const engines = {
  chromium: () => import('./drivers/chromium.mjs'),
  firefox: () => import('./drivers/firefox.mjs'),
  webkit: () => import('./drivers/webkit.mjs'),
};

export const kKindNames = { large: 'Large app icons', small: 'Small app icons', category: 'Category icons' };
const kDensityNames = { high: 'high-density', low: 'low-density' };

const labelled = (name) => `[aria-label="${name}"]`;
export const pictureInput = (slot, density) => `input[type=file]${labelled(`Slot ${slot} ${kDensityNames[density]} picture`)}`;
const loadAllInput = (density) => `input[type=file]${labelled(`Load all ${kDensityNames[density]} pictures`)}`;

// Till FN, run in the page, returns something true: that; null once STOPPED() is true. One
// command at a time: WebKitWebDriver aborts on a command that overlaps another.
export async function waitFor(page, fn, { timeout = 30000, what = String(fn), stopped = () => false } = {}, ...args) {
  for (const end = Date.now() + timeout; ; await sleep(50)) {
    if (stopped()) return null;
    const value = await page.evaluate(fn, ...args);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
  }
}

// The work that the last action started is done: the page marks itself busy on body[data-busy].
export const settled = (page) => waitFor(page, () => !document.body.dataset.busy, { what: 'the page to settle' });

export async function openPage(page, url) {
  await page.goto(url);
  await ready(page);
}

// The core instantiated: "Generate Icon Pack" enabled.
export const ready = (page) =>
  waitFor(page, () => document.getElementById('generate')?.disabled === false, { what: 'Generate Icon Pack to be enabled' });

export async function giveFiles(page, css, files) {
  await page.setFiles(css, files);
  await settled(page);
}

export const setPicture = (page, slot, density, file) => giveFiles(page, pictureInput(slot, density), [file]);
export const loadAll = (page, density, files) => giveFiles(page, loadAllInput(density), files);
export const openPack = (page, file) => giveFiles(page, 'input[type=file]#open-pack', [file]);

export async function chooseKind(page, kind) {
  const css = `input[type=radio][name=kind][data-kind-test="${kind}"]`;
  await page.evaluate((caption, kind) => {
    const radio = [...document.querySelectorAll('input[type=radio][name=kind]')].find((input) => input.closest('label').textContent.trim() === caption);
    radio.dataset.kindTest = kind;
  }, kKindNames[kind], kind);
  if (!(await page.evaluate((css) => document.querySelector(css).checked, css))) await page.click(css);
  await settled(page);
}

// A check box clicked till it shows ON.
async function setChecked(page, css, on) {
  if ((await page.evaluate((css) => document.querySelector(css).checked, css)) !== on) await page.click(css);
  await settled(page);
}

export const setFit = (page, on) => setChecked(page, 'input#fit', on);

// A value typed or picked into the field, with the events typing and picking send.
export async function fill(page, css, value) {
  await page.evaluate((css, value) => {
    const input = document.querySelector(css);
    input.focus();
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, css, value);
  await settled(page);
}

// The colour asked for in the page's dialog chosen, with the events picking sends, and OK.
async function chooseColour(page, colour) {
  await waitFor(page, () => document.getElementById('question').open, { what: 'the colour to be asked for' });
  await page.evaluate((value) => {
    const input = document.querySelector('#question input[type=color]');
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, colour.toLowerCase());
  await page.click('button#question-ok');
  await settled(page);
}

// A slot's transparent colour, or none (colour false): a box ticked asks for the colour, a
// slot that has one already takes another in its own well.
export async function setTransparency(page, slot, colour) {
  const box = `input[type=checkbox]${labelled(`Slot ${slot} transparency`)}`;
  if (colour === false) return setChecked(page, box, false);
  if (!(await page.evaluate((css) => document.querySelector(css).checked, box))) {
    await page.click(box);
    return chooseColour(page, colour);
  }
  await fill(page, `input[type=color]${labelled(`Slot ${slot} transparent colour`)}`, colour.toLowerCase());
}

// "Transparency for all", the colour chosen in the dialog it opens.
export async function setTransparencyForAll(page, colour) {
  await page.click('button#transparency-all');
  await chooseColour(page, colour);
}

export async function makeMissing(page) {
  await page.click('button#make-missing');
  await settled(page);
}

export const normalise = (text) => text.replace(/\s+/g, ' ').trim();

// "Generate Icon Pack", each question answered OK: the questions asked in order, and the pack
// downloaded.
export async function generate(page, { name } = {}) {
  if (name !== undefined) await fill(page, 'input#pack-name', name);
  let downloaded, arrived = false;
  const download = page.nextDownload().then((d) => {
    arrived = true;
    downloaded = d;
  });
  await page.click('button#generate');
  const questions = [];
  for (;;) {
    // Either a question comes or the download; the wait for a question stops at the download.
    const asked = waitFor(page, () => document.getElementById('question').open, { what: 'a question', stopped: () => arrived });
    const next = await Promise.race([download.then(() => 'download'), asked.then((open) => (open ? 'question' : 'download'), () => 'none')]);
    await asked.catch(() => {});
    if (next !== 'question') break;
    questions.push(normalise(await page.evaluate(() =>
      document.getElementById('question').getAttribute('aria-describedby').split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' '))));
    // The next question may open the same dialog at once: wait for this one's close event.
    await page.evaluate(() => {
      const dialog = document.getElementById('question');
      delete dialog.dataset.closedTest;
      dialog.addEventListener('close', () => (dialog.dataset.closedTest = 'yes'), { once: true });
    });
    await page.click('button#question-ok');
    await waitFor(page, () => document.getElementById('question').dataset.closedTest === 'yes', { what: 'the question to close' });
  }
  await download;
  await settled(page);
  return { questions, pack: downloaded?.bytes ?? null, fileName: downloaded?.fileName ?? null };
}

// The text of the alert region.
export const alertText = async (page) => normalise(await page.evaluate(() => document.querySelector('[role=alert]').innerText));

// Files dropped onto the element CSS selects, as a drag from a file manager drops them:
// dragenter, dragover and drop with the files in their DataTransfer.
const kTypes = { '.png': 'image/png', '.bmp': 'image/bmp', '.pdb': 'application/vnd.palm' };
export async function dropFiles(page, css, files) {
  const items = files.map((file) => ({
    name: path.basename(file),
    type: kTypes[path.extname(file).toLowerCase()] ?? '',
    base64: fs.readFileSync(file).toString('base64'),
  }));
  await page.evaluate((css, items) => {
    const target = document.querySelector(css);
    const transfer = new DataTransfer();
    for (const { name, type, base64 } of items) {
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name, { type }));
    }
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }
  }, css, items);
  await settled(page);
}

// Where a density's "Load all" takes dropped files: the element that holds its input.
export const column = async (page, density) => {
  await page.evaluate((css, density) => (document.querySelector(css).parentElement.dataset.dropTest = density), loadAllInput(density), density);
  return `[data-drop-test="${density}"]`;
};

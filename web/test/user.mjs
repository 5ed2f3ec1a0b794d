// The page worked as a person works it, by the controls' accessible names only: files given to
// the inputs, drops, clicks, the questions answered and the pack downloaded.
import fs from 'node:fs';
import path from 'node:path';

export const kKindNames = { large: 'Large app icons', small: 'Small app icons', category: 'Category icons' };
const kDensityNames = { high: 'high-density', low: 'low-density' };

const named = (page, name) => page.getByLabel(name, { exact: true });
const button = (page, name) => page.getByRole('button', { name, exact: true });

// The page loaded and ready: the core instantiated, "Generate Icon Pack" enabled.
export async function openPage(page, url) {
  await page.goto(url);
  await ready(page);
}

export async function ready(page) {
  await button(page, 'Generate Icon Pack').and(page.locator(':enabled')).waitFor({ timeout: 30000 });
}

// Files chosen in the file input of that name.
export async function giveFiles(page, name, files) {
  await page.locator('input[type=file]').and(named(page, name)).setInputFiles(files);
  await settled(page);
}

// The work that the last action started is done: the page marks itself busy on body[data-busy]
// while files are read and decoded.
export async function settled(page) {
  await page.waitForFunction(() => !document.body.dataset.busy);
}

export const pictureInput = (slot, density) => `Slot ${slot} ${kDensityNames[density]} picture`;

export async function setPicture(page, slot, density, file) {
  await giveFiles(page, pictureInput(slot, density), file);
}

export async function loadAll(page, density, files) {
  await giveFiles(page, `Load all ${kDensityNames[density]} pictures`, files);
}

export async function openPack(page, file) {
  await giveFiles(page, 'Open Icon Pack', file);
}

// The kind among the radio buttons of the "Pack kind" group.
export async function chooseKind(page, kind) {
  await page.getByRole('group', { name: 'Pack kind' }).getByRole('radio', { name: kKindNames[kind], exact: true }).check();
  await settled(page);
}

export async function setFit(page, on) {
  await named(page, 'Fit pictures').setChecked(on);
  await settled(page);
}

// Every missing picture made from its slot's other density.
export async function makeMissing(page) {
  await button(page, 'Make all missing pictures').click();
  await settled(page);
}

// The colour asked for in the page's dialog chosen, or the dialog cancelled (colour null).
export async function chooseColour(page, colour) {
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  if (colour === null) {
    await dialog.getByRole('button', { name: 'Cancel', exact: true }).click();
  } else {
    await dialog.locator('input[type=color]').fill(colour.toLowerCase());
    await dialog.getByRole('button', { name: 'OK', exact: true }).click();
  }
  await dialog.waitFor({ state: 'hidden' });
}

// A slot's transparent colour, or none (colour false): a box ticked asks for the colour, a
// slot that has one already takes another in its own well.
export async function setTransparency(page, slot, colour) {
  const box = named(page, `Slot ${slot} transparency`);
  if (colour === false) {
    await box.setChecked(false);
  } else if (!(await box.isChecked())) {
    await box.click();
    await chooseColour(page, colour);
  } else {
    await named(page, `Slot ${slot} transparent colour`).fill(colour.toLowerCase());
  }
  await settled(page);
}

// "Transparency for all", the colour chosen in the dialog it opens.
export async function setTransparencyForAll(page, colour) {
  await button(page, 'Transparency for all').click();
  await chooseColour(page, colour);
  await settled(page);
}

// "Generate Icon Pack", each question answered ANSWER ('OK' or 'Cancel'): the questions asked,
// in order, and the pack downloaded (null when none was).
export async function generate(page, { answer = 'OK', name } = {}) {
  if (name !== undefined) await named(page, 'Pack name').fill(name);
  const download = page.waitForEvent('download', { timeout: 30000 }).catch(() => null);
  let downloaded = null;
  download.then((d) => (downloaded = d));
  await button(page, 'Generate Icon Pack').click();
  const questions = [];
  const dialog = page.getByRole('dialog');
  for (;;) {
    // Either a question comes, or the download, or (after Cancel) nothing at all.
    const next = await Promise.race([
      dialog.waitFor({ state: 'visible', timeout: 30000 }).then(() => 'question', () => 'none'),
      download.then((d) => (d ? 'download' : 'none')),
    ]);
    if (next !== 'question') break;
    questions.push(await questionText(dialog));
    // The next question may open the same dialog at once: wait for this one to close.
    const closed = dialog.evaluate((element) => new Promise((resolve) => element.addEventListener('close', () => resolve(), { once: true })));
    await dialog.getByRole('button', { name: answer, exact: true }).click();
    await closed;
    if (answer !== 'OK') break;
  }
  if (answer === 'OK') await download;
  if (!downloaded) return { questions, pack: null, fileName: null };
  const file = await downloaded.path();
  return { questions, pack: fs.readFileSync(file), fileName: downloaded.suggestedFilename() };
}

export const normalise = (text) => text.replace(/\s+/g, ' ').trim();

// What a dialog asks: its description (its caption is the name).
async function questionText(dialog) {
  const text = await dialog.evaluate((element) =>
    (element.getAttribute('aria-describedby') ?? '').split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' '));
  return normalise(text);
}

// The text of the alert region, '' when it is empty or hidden.
export async function alertText(page) {
  const alerts = page.getByRole('alert');
  const texts = await alerts.allInnerTexts();
  return normalise(texts.join(' '));
}

// Files as a DataTransfer in the page, as a drag or the clipboard brings them.
const kTypes = { '.png': 'image/png', '.bmp': 'image/bmp', '.pdb': 'application/vnd.palm' };
function transferOf(page, files) {
  const items = files.map((file) => ({
    name: path.basename(file),
    type: kTypes[path.extname(file).toLowerCase()] ?? '',
    base64: fs.readFileSync(file).toString('base64'),
  }));
  return page.evaluateHandle((items) => {
    const transfer = new DataTransfer();
    for (const { name, type, base64 } of items) {
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name, { type }));
    }
    return transfer;
  }, items);
}

// A picture pasted into a slot's focused box: a paste event whose clipboard holds the file, as
// Ctrl+V brings one copied in a file manager or an image program.
export async function pastePicture(page, slot, density, file) {
  await page.locator('input[type=file]').and(named(page, pictureInput(slot, density))).focus();
  const transfer = await transferOf(page, [file]);
  await page.evaluate((clipboardData) => {
    document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData, bubbles: true, cancelable: true }));
  }, transfer);
  await transfer.dispose();
  await settled(page);
}

// Where a density's "Load all" takes files dropped onto it: the element that holds its input.
export function column(page, density) {
  return page.locator(':has(> input[type=file])').filter({ has: named(page, `Load all ${kDensityNames[density]} pictures`) }).first();
}

// Files dropped onto the element as a drag from a file manager drops them: dragenter, dragover
// and drop dispatched on it with the files.
export async function dropFiles(page, target, files) {
  const transfer = await transferOf(page, files);
  for (const type of ['dragenter', 'dragover', 'drop']) await target.dispatchEvent(type, { dataTransfer: transfer });
  await transfer.dispose();
  await settled(page);
}

// Where a slot's picture is shown and dropped onto: the element of the picture's name that is not
// its file input, else the element that holds the input.
export function slotBox(page, slot, density) {
  const name = pictureInput(slot, density);
  const box = page.locator(':not(input[type=file])').and(named(page, name));
  const holder = page.locator(':has(> input[type=file])').filter({ has: named(page, name) });
  return box.or(holder).first();
}

// Drives Debian's chromium through the dashboard for tst_dashboard, which runs the server, a
// publisher on the line keyed "live" and a second, idle line keyed "other".
// Usage: node dashboard.test.mjs <dashboard url> <secret>
// Prints "ok: <step>" per step, "FAIL: <step>: <reason>" and exit code 1 at the first failure.
// It asks the test program to stop and start the API server by printing "stop-server" and
// "start-server"; VANTOREL_DASHBOARD_SCREENSHOT names a PNG to save of the signed-in page.

import { existsSync } from 'node:fs';
import { chromium } from 'playwright-core';

const CHROMIUM = '/usr/bin/chromium';
const EXPECTED_FPS = 25;
const WAIT_MS = 30000;
// The refusal in each language the dashboard speaks, by the browser's language.
const WRONG_SECRET = [
  ['en-US', 'Wrong secret key — the server refused the request.'],
  ['de-DE', 'Falscher geheimer Schlüssel – der Server hat die Anfrage abgelehnt.'],
];
const CONNECTION_LOST = 'Connection lost, retrying…';

const [url, secret] = process.argv.slice(2);
if (!url || secret === undefined) {
  console.log('FAIL: usage: node dashboard.test.mjs <dashboard url> <secret>');
  process.exit(2);
}

let browser = null;

async function step(name, action) {
  try {
    await action();
    console.log(`ok: ${name}`);
  } catch (error) {
    console.log(`FAIL: ${name}: ${error.message.split('\n')[0]}`);
    await browser?.close();
    process.exit(1);
  }
}

function check(condition, reason) {
  if (!condition)
    throw new Error(reason);
}

const card = (page, line) => page.locator(`.card[data-line="${line}"]`);
const field = (page, line, name) => card(page, line).locator(`[data-field="${name}"]`).innerText();

// Waits for a card to show the state (and, given fps, a decoded fps within 3 of it); says
// what the card showed instead when it does not.
async function waitForState(page, line, state, fps = null) {
  try {
    await page.waitForFunction(([line, state, fps]) => {
      const card = document.querySelector(`.card[data-line="${line}"]`);
      const decoded = Number(card?.querySelector('[data-field="decode_fps"]').textContent);
      return card?.dataset.state === state && (fps === null || Math.abs(decoded - fps) <= 3);
    }, [line, state, fps], { timeout: WAIT_MS });
  } catch {
    const text = await card(page, line).innerText().catch(() => 'no card');
    throw new Error(`line ${line} is not ${state} as expected within ${WAIT_MS} ms; the card shows: ${text.replace(/\s+/g, ' ')}`);
  }
}

async function signIn(page, key) {
  await page.goto(url);
  await page.locator('#sign-in').waitFor({ state: 'visible', timeout: WAIT_MS });
  await page.fill('#secret', key);
  await page.click('#sign-in button[type=submit]');
}

async function confirmAction(page, line, action, done) {
  const target = card(page, line);
  await target.locator(`[data-action="${action}"]`).click();
  check(await target.locator('[data-action]').first().isDisabled(), `the ${action} confirmation leaves the buttons enabled`);
  await target.locator('[data-confirm]').click();
  try {
    await target.locator('.note').filter({ hasText: done }).waitFor({ timeout: WAIT_MS });
  } catch {
    throw new Error(`no "${done}" after confirming; the card says: ${(await target.innerText()).replace(/\s+/g, ' ')}`);
  }
}

// The test program acts on these lines as they come, while the page goes on reading.
function askTestProgram(request) {
  console.log(request);
}

await step('chromium is installed', () => check(existsSync(CHROMIUM), `${CHROMIUM} is missing: scripts/install-deps.sh installs it`));
await step('chromium starts', async () => {
  browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--no-sandbox'], headless: true });
});

const page = await (await browser.newContext({ locale: 'en-US', viewport: { width: 1280, height: 720 } })).newPage();

await step('the secret is asked for and accepted', async () => {
  await signIn(page, secret);
  await page.locator('.card, #sign-in-error:not([hidden])').first().waitFor({ timeout: WAIT_MS });
  const refusal = page.locator('#sign-in-error');
  check(await refusal.isHidden(), `the right secret was refused: "${await refusal.innerText()}"`);
  check(await page.locator('#sign-in').isHidden(), 'the sign-in form stays after the right secret');
});

await step(`line 1 shows CONNECTED at ${EXPECTED_FPS}±3 decoded fps`, async () => {
  await waitForState(page, 1, 'CONNECTED', EXPECTED_FPS);
  check(await field(page, 1, 'stream_key') === 'live', 'line 1 does not show the key "live"');
  check(/^\d+×\d+$/.test(await field(page, 1, 'frame_size')), 'line 1 shows no picture size');
  check(/^[1-9]\d* kbit\/s$/.test(await field(page, 1, 'bitrate')), 'line 1 shows no bit rate');
  check(await card(page, 1).locator('[data-action="disconnect"]').isEnabled(), 'Disconnect is disabled on the CONNECTED line');
});

await step('line 2 waits, without actions and without a picture', async () => {
  await waitForState(page, 2, 'WAIT');
  check(await field(page, 2, 'stream_key') === 'other', 'line 2 does not show the key "other"');
  check(await field(page, 2, 'frame_size') === '—', 'line 2 shows a picture size');
  for (const action of ['disconnect', 'resetbuffer'])
    check(await card(page, 2).locator(`[data-action="${action}"]`).isDisabled(), `${action} is enabled on a waiting line`);
});

if (process.env.VANTOREL_DASHBOARD_SCREENSHOT) {
  await step('screenshot', () => page.screenshot({ path: process.env.VANTOREL_DASHBOARD_SCREENSHOT, fullPage: true }));
}

await step('the secret lasts through a reload, in this tab only', async () => {
  await page.reload();
  await card(page, 1).waitFor({ timeout: WAIT_MS });
  check(await page.locator('#sign-in').isHidden(), 'the secret is asked for again after a reload');
  check(await page.evaluate(() => localStorage.length) === 0, 'something was kept in localStorage');
});

await step('Reset buffer on line 1, confirmed', () => confirmAction(page, 1, 'resetbuffer', 'Buffers reset.'));
await step('Disconnect on line 1, confirmed, leaves it WAIT', async () => {
  await confirmAction(page, 1, 'disconnect', 'Publisher disconnected.');
  await waitForState(page, 1, 'WAIT');
  check(await card(page, 1).locator('[data-action="disconnect"]').isDisabled(), 'Disconnect stays enabled on the waiting line');
});

for (const [locale, refusal] of WRONG_SECRET) {
  await step(`a wrong secret is refused plainly and asked for again (${locale})`, async () => {
    const other = await (await browser.newContext({ locale })).newPage();
    await signIn(other, `${secret}-wrong`);
    const error = other.locator('#sign-in-error');
    await error.waitFor({ state: 'visible', timeout: WAIT_MS });
    check((await error.innerText()).trim() === refusal, `the message reads "${await error.innerText()}"`);
    check(await other.locator('#secret').isVisible(), 'no secret field to try again');
    check(await other.locator('.card').count() === 0, 'cards are shown with a wrong secret');
    await other.context().close();
  });
}

await step('a lost server is reported and the page comes back by itself', async () => {
  askTestProgram('stop-server');
  const banner = page.locator('#banner');
  await banner.filter({ hasText: CONNECTION_LOST }).waitFor({ timeout: WAIT_MS });
  askTestProgram('start-server');
  await banner.waitFor({ state: 'hidden', timeout: WAIT_MS });
  check(await card(page, 2).isVisible(), 'the cards are gone after the server came back');
});

await browser.close();
console.log('dashboard: all steps passed');

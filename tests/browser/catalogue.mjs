// A reader's visit to the web catalogue in a real browser (Debian's
// chromium, headless): search, page forward and back, open an item, at a
// desktop width and at a phone width. Screenshots go to OUTDIR.
//   node catalogue.mjs BASE_URL OUTDIR
import { chromium } from 'playwright-core';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [base, outDir] = process.argv.slice(2);
if (!base || !outDir) {
  console.error('usage: node catalogue.mjs BASE_URL OUTDIR');
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });

const flags = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

function check(condition, what) {
  if (!condition) throw new Error(what);
}

async function visit(name, viewport) {
  const profile = mkdtempSync(join(tmpdir(), 'lanyi-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true, args: flags, viewport,
    isMobile: name === 'phone', hasTouch: name === 'phone',
  });
  const problems = [];
  try {
    const page = context.pages()[0] ?? await context.newPage();
    // A blocked style or a script error shows up here.
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(String(e)));
    const shot = (step) => page.screenshot({ path: join(outDir, `${name}-${step}.png`), fullPage: true });
    const items = () => page.locator('ol.results > li').count();

    await page.goto(base + '/');
    check(await page.locator('input[name=q]').isVisible(), 'the search box is shown');
    await shot('1-home');

    await page.fill('input[name=q]', '资料');
    await Promise.all([page.waitForURL(/\/search\?/), page.click('form.search button')]);
    check(await items() === 20, 'the first page lists 20 items');
    await shot('2-results');

    await Promise.all([page.waitForURL(/after=/), page.click('a[rel=next]')]);
    check(await items() === 20, 'the second page lists 20 items');
    await Promise.all([page.waitForURL(/after=/), page.click('a[rel=next]')]);
    const last = await items();
    check(last > 0 && last < 20, `the last page lists the rest (${last})`);
    check(await page.locator('a[rel=next]').count() === 0, 'the last page has no next link');
    await shot('3-last-page');
    await Promise.all([page.waitForURL(/before=/), page.click('a[rel=prev]')]);
    check(await items() === 20, 'back one page lists 20 items');

    await page.fill('input[name=q]', '星空');
    await Promise.all([page.waitForURL(/q=/), page.click('form.search button')]);
    await Promise.all([page.waitForURL(/\/item\/\d+$/), page.click('ol.results a')]);
    check((await page.locator('h1').innerText()).includes('星空'), 'the item page shows its title');
    check(await page.locator('ol.programmes > li').count() === 3, 'the item shows its three programmes');
    check((await page.locator('ol.programmes > li').first().innerText()).includes('30 分钟'),
      'the first programme shows its running time');
    await shot('4-item');

    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    check(overflow <= 0, `the page fits the width (${overflow}px too wide)`);
    const styled = await page.evaluate(() => getComputedStyle(document.querySelector('header')).display);
    check(styled === 'flex', 'the style sheet applies');
    check(problems.length === 0, 'no errors in the browser: ' + problems.join('; '));
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

try {
  await visit('desktop', { width: 1280, height: 800 });
  await visit('phone', { width: 390, height: 844 });
  console.log('browser visit passed');
} catch (e) {
  console.error('browser visit failed:', e.message);
  process.exit(1);
}

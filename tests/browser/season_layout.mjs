// The season page as a browser lays it out, measured in Debian's chromium through
// playwright-core: a real season (30 races of two sessions, 40 drivers in each division,
// long names) must be readable on a laptop and on a phone.
//
//   node season_layout.mjs --page PAGE.html --chromium PATH [--screenshots DIR]
//
// At 1280x800, at least 12 race-session columns in view beside the driver column; at 390x844,
// the driver column at most 40 % of the width and at least 2 columns in view; at both, no text
// runs past its cell (a driver's name cut with an ellipsis aside, its whole name in its title)
// and no text of the grid is smaller than 12 px, and no race's name is broken inside a word. Prints each figure; exit status 1 on a
// failed check.
import { chromium } from "playwright-core";
import { pathToFileURL } from "node:url";
import path from "node:path";

const widths = [
  { name: "desktop", width: 1280, height: 800, minColumns: 12, maxDriverShare: 1.0 },
  { name: "phone", width: 390, height: 844, minColumns: 2, maxDriverShare: 0.4 },
];
const smallestText_px = 12;

function option(name) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
}

// Runs in the page: the figures of the grid as laid out.
function measure() {
  const wrap = document.querySelector(".grid-wrap");
  const driverHead = document.querySelector("thead th.driver");
  const view = wrap.getBoundingClientRect();
  const driver = driverHead.getBoundingClientRect();
  const right = Math.min(view.right, document.documentElement.clientWidth);
  const sessions = [...document.querySelectorAll("thead th.session")];
  const inView = sessions.filter((th) => {
    const r = th.getBoundingClientRect();
    return r.left >= driver.right - 1 && r.right <= right + 1;
  }).length;
  const overflowing = [];
  const small = [];
  for (const el of document.querySelectorAll(".grid th, .grid td, .grid span")) {
    const style = getComputedStyle(el);
    const hasText = [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== "");
    if (hasText && parseFloat(style.fontSize) < 12) small.push(`${el.className || el.tagName}: ${style.fontSize}`);
    if (el.tagName === "SPAN") {
      // A span's text stays inside its cell, unless the cell cuts it with an ellipsis.
      const cell = el.closest("th, td");
      const a = el.getBoundingClientRect();
      const b = cell.getBoundingClientRect();
      const cut = getComputedStyle(cell).textOverflow === "ellipsis" && getComputedStyle(cell).overflow === "hidden";
      if (!cut && (a.right > b.right + 0.5 || a.left < b.left - 0.5 || a.bottom > b.bottom + 0.5)) {
        overflowing.push(`${el.className} in ${cell.className}: ${el.textContent}`);
      }
      continue;
    }
    if (el.scrollWidth > el.clientWidth + 1) {
      const cut = style.textOverflow === "ellipsis" && style.overflow === "hidden";
      if (!cut) overflowing.push(`${el.className}: ${el.textContent.slice(0, 40)}`);
      else if (!el.title) overflowing.push(`${el.className} cut without its whole name in a title: ${el.textContent}`);
    }
  }
  // A race's name breaks between its words: it stands under all its sessions' columns, and
  // every race of the generated season runs two, wider together than its longest word
  // ("Superspeedway"), so no word of a name is broken at all.
  const brokenWords = [];
  for (const span of document.querySelectorAll(".race-name")) {
    const text = span.firstChild;
    if (!text || text.nodeType !== Node.TEXT_NODE) continue;
    for (const word of text.textContent.matchAll(/\S+/g)) {
      const range = document.createRange();
      range.setStart(text, word.index);
      range.setEnd(text, word.index + word[0].length);
      const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      if (lines.size > 1) brokenWords.push(`${word[0]} in ${text.textContent}`);
    }
  }
  const names = [...document.querySelectorAll("tbody th.driver")];
  const cutNames = names.filter((th) => th.scrollWidth > th.clientWidth + 1).length;
  return {
    viewport: document.documentElement.clientWidth,
    columns: sessions.length,
    inView,
    driverWidth: driver.width,
    rows: names.length,
    cutNames,
    overflowing: overflowing.slice(0, 10),
    overflowCount: overflowing.length,
    small: small.slice(0, 10),
    smallCount: small.length,
    brokenWords: brokenWords.slice(0, 10),
    brokenWordCount: brokenWords.length,
  };
}

async function main() {
  const page = option("--page");
  const executablePath = option("--chromium");
  const screenshots = option("--screenshots");
  if (!page || !executablePath) {
    console.error("usage: node season_layout.mjs --page PAGE.html --chromium PATH [--screenshots DIR]");
    process.exit(2);
  }
  const args = ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--no-first-run"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox"); // chromium will not start as root without it
  // One browser for both widths: a launch is the slow part.
  const browser = await chromium.launch({ executablePath, args, headless: true });
  let failed = false;
  try {
    for (const w of widths) {
      const context = await browser.newContext({ viewport: { width: w.width, height: w.height } });
      const tab = await context.newPage();
      await tab.goto(pathToFileURL(path.resolve(page)).href);
      const m = await tab.evaluate(measure);
      const share = m.driverWidth / m.viewport;
      const checks = [
        [m.inView >= w.minColumns, `${m.inView} of ${m.columns} race-session columns in view (at least ${w.minColumns})`],
        [share <= w.maxDriverShare, `driver column ${m.driverWidth.toFixed(0)} px, ${(share * 100).toFixed(1)} % of ${m.viewport} px (at most ${w.maxDriverShare * 100} %)`],
        [m.overflowCount === 0, `${m.overflowCount} texts past their cells ${JSON.stringify(m.overflowing)}`],
        [m.smallCount === 0, `${m.smallCount} texts under ${smallestText_px} px ${JSON.stringify(m.small)}`],
        [m.brokenWordCount === 0, `${m.brokenWordCount} words of race names broken ${JSON.stringify(m.brokenWords)}`],
      ];
      console.log(`${w.name} ${w.width}x${w.height}: ${m.rows} drivers, ${m.cutNames} names cut with an ellipsis`);
      for (const [ok, text] of checks) {
        console.log(`  ${ok ? "ok  " : "FAIL"} ${text}`);
        failed = failed || !ok;
      }
      if (screenshots) {
        await tab.screenshot({ path: path.join(screenshots, `season-${w.width}x${w.height}.png`) });
      }
      await context.close();
    }
  } finally {
    await browser.close();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

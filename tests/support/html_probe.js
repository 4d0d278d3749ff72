// Injected into a copy of a converted page; headless Chromium lays the page
// out and style_layout.py reads the findings from the dumped DOM.
(function () {
  "use strict";
  const printMedia = window.QUOREL_PRINT === true;
  const report = {escapes: [], clipped: [], contrast: [], images: [], italicBlocks: [],
                  address: [], plainCode: 0, colouredCode: 0};

  // Print layout without a printer: the @media print rules applied on top.
  if (printMedia) {
    const rules = [];
    for (const sheet of document.styleSheets) {
      for (const rule of sheet.cssRules) {
        if (rule instanceof CSSMediaRule && /\bprint\b/.test(rule.media.mediaText)) {
          for (const inner of rule.cssRules) rules.push(inner.cssText);
        }
      }
    }
    const style = document.createElement("style");
    style.textContent = rules.join("\n");
    document.head.appendChild(style);
  }

  const describe = (el) => {
    let name = el.tagName.toLowerCase();
    if (el.className && typeof el.className === "string") name += "." + el.className.trim().split(/\s+/).join(".");
    const text = (el.textContent || "").trim().replace(/\s+/g, " ").slice(0, 40);
    return name + (text ? ` "${text}"` : "");
  };

  const root = document.documentElement;
  report.pageWidth = root.scrollWidth;
  report.viewportWidth = root.clientWidth;

  // Boxes that reach past the text column or past the box they sit in.
  const framed = "div.admonition, div.note, div.hint, div.tip, div.important, div.attention, div.caution, " +
                 "div.danger, div.error, div.warning, div.topic, div.sidebar";
  const scrolls = (el) => {
    const overflow = getComputedStyle(el).overflowX;
    return overflow === "auto" || overflow === "scroll" || overflow === "hidden" || overflow === "clip";
  };
  const innerRight = (el) => {
    const rect = el.getBoundingClientRect();
    const style = getComputedStyle(el);
    let right = rect.right - parseFloat(style.borderRightWidth);
    if (el === document.body) right -= parseFloat(style.paddingRight);
    return right;
  };
  for (const el of document.body.querySelectorAll("*")) {
    if (el.tagName === "SCRIPT" || el.tagName === "STYLE" || el.getClientRects().length === 0) continue;
    let frame = document.body, insideScroller = false;
    for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
      if (scrolls(up)) { insideScroller = true; break; }
      if (up.matches(framed)) { frame = up; break; }
    }
    if (insideScroller) continue;
    const excess = el.getBoundingClientRect().right - innerRight(frame);
    if (excess > 1.5) report.escapes.push(`${describe(el)} ${Math.round(excess)} px past ${describe(frame).split(" ")[0]}`);
  }

  // Content cut off: hidden overflow on screen; in print nothing scrolls.
  for (const el of document.body.querySelectorAll("*")) {
    const overflow = getComputedStyle(el).overflowX;
    const cuts = overflow === "hidden" || overflow === "clip" || (printMedia && (overflow === "auto" || overflow === "scroll"));
    if (cuts && el.scrollWidth > el.clientWidth + 1) {
      report.clipped.push(`${describe(el)} ${el.scrollWidth - el.clientWidth} px hidden`);
    }
  }

  // Colours: every text against the background it is drawn on.
  const parse = (value) => {
    const m = value.match(/rgba?\(([^)]+)\)/);
    if (!m) return [0, 0, 0, 0];
    const parts = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
    return [parts[0], parts[1], parts[2], parts.length > 3 ? parts[3] : 1];
  };
  const over = (top, bottom) => {
    const a = top[3];
    return [0, 1, 2].map((i) => top[i] * a + bottom[i] * (1 - a)).concat([1]);
  };
  const backgroundOf = (el) => {
    const chain = [];
    for (let up = el; up; up = up.parentElement) chain.unshift(up);
    let colour = [255, 255, 255, 1];
    for (const node of chain) {
      const bg = parse(getComputedStyle(node).backgroundColor);
      if (bg[3] > 0) colour = over(bg, colour);
    }
    return colour;
  };
  const luminance = (c) => {
    const lin = c.slice(0, 3).map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); });
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
  };
  const ratio = (a, b) => {
    const [l1, l2] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (l1 + 0.05) / (l2 + 0.05);
  };
  const plainParagraph = (el) => {
    const p = el.closest("p");
    if (!p || el !== p) return false;
    for (let up = p.parentElement; up && up !== document.body; up = up.parentElement) {
      if (!(up.matches("div.document, div.section, div.main, main") )) return false;
    }
    return true;
  };
  const seen = new Map();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.trim()) continue;
    const el = node.parentElement;
    if (!el || el.closest("script, style") || el.getClientRects().length === 0) continue;
    const style = getComputedStyle(el);
    if (style.visibility !== "visible" || parseFloat(style.opacity) === 0) continue;
    const bg = backgroundOf(el);
    const fg = over(parse(style.color), bg);
    const needed = plainParagraph(el) ? 7 : 4.5;
    const value = ratio(fg, bg);
    if (value < needed) {
      const key = `${describe(el).split(" ")[0]} ${style.color} on rgb(${bg.slice(0, 3).map(Math.round).join(", ")})`;
      if (!seen.has(key)) seen.set(key, {what: key, ratio: Math.round(value * 100) / 100, needed,
                                         example: node.textContent.trim().slice(0, 30)});
    }
  }
  report.contrast = [...seen.values()];

  // Drawings with transparent backgrounds need a light backdrop to be seen.
  for (const img of document.querySelectorAll("img")) {
    const bg = backgroundOf(img);
    if (luminance(bg) < 0.5) report.images.push(`${img.getAttribute("src")} on rgb(${bg.slice(0, 3).map(Math.round).join(", ")})`);
  }

  // Whole blocks set in italics (a quotation style applied to tables and lists).
  for (const el of document.querySelectorAll("table, ul, ol, dl, pre")) {
    if (getComputedStyle(el).fontStyle === "italic") report.italicBlocks.push(describe(el));
  }

  // The address field is running text, not a code listing.
  const bodyFont = getComputedStyle(document.body).fontFamily;
  for (const el of document.querySelectorAll("pre.address")) {
    if (getComputedStyle(el).fontFamily !== bodyFont) report.address.push(`${describe(el)} in ${getComputedStyle(el).fontFamily}`);
  }

  // Highlighted code: the token spans get colours of their own.
  for (const pre of document.querySelectorAll("pre.code")) {
    const base = getComputedStyle(pre).color;
    const coloured = [...pre.querySelectorAll("span")].some((s) => getComputedStyle(s).color !== base);
    if (coloured) report.colouredCode++; else report.plainCode++;
  }

  // Stacked bracket pieces of a matrix must touch: the rows of the bracket
  // column as tall as the pieces' own line.
  report.brackets = [];
  for (const piece of document.querySelectorAll("span.bracket")) {
    const row = piece.parentElement;
    const fontSize = parseFloat(getComputedStyle(piece).fontSize);
    const height = row.getBoundingClientRect().height;
    if (height > fontSize * 1.25) report.brackets.push(`${piece.textContent} row ${Math.round(height)} px for ${Math.round(fontSize)} px text`);
  }

  // Laid out in a frame of the collecting page: the report goes to it.
  window.parent.postMessage({key: window.QUOREL_KEY, report: report}, "*");
})();

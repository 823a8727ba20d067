// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The reader's keys on an exported page: Tab and Shift-Tab move the
// selection among the window's links, Enter follows it, Esc goes back,
// PgUp, PgDn, Home, End and the arrows scroll the window (Left and Right
// sideways, a column at a time), F1 help, Ctrl-Home the home page, Ctrl-PgDn
// the keyword index, Alt-I the information box. The key bar's entries give
// their keys when clicked, and the counter follows the scrolling.
(function () {
  "use strict";
  var body = document.body;
  var win = document.getElementById("window");
  var links = win ? Array.prototype.slice.call(win.querySelectorAll("a")) : [];
  var selected = -1;
  links.forEach(function (a, i) { if (a.classList.contains("sel")) selected = i; });
  if (win) win.classList.add("js");

  // The window's rows are its elements.
  function rowHeight() {
    var row = win && win.firstElementChild;
    return row ? row.getBoundingClientRect().height : 20;
  }
  function scrollBy(rows) {
    if (win) scrollTo(win.scrollTop + rows * rowHeight());
  }
  function windowRows() {
    return win ? Math.round(win.clientHeight / rowHeight()) : 0;
  }
  function scrollTo(top) {
    if (!win) return;
    var before = win.scrollTop;
    win.scrollTop = top;
    showCounter(win.scrollTop - before);
  }
  function columnWidth() {
    return win.clientWidth / Number(win.getAttribute("data-width") || 1);
  }
  function scrollSideways(columns) {
    if (win) win.scrollLeft += columns * columnWidth();
  }
  // The line number the reader writes right-aligned in the counter's cells:
  // the line last come into view, at the bottom going down, at the top
  // going up.
  var counter = document.getElementById("counter");
  function showCounter(moved) {
    if (!counter || moved === 0) return;
    var top = Math.round(win.scrollTop / rowHeight()) + 1;
    var rows = win.children.length;
    var line = moved > 0 ? Math.min(top + windowRows() - 1, rows) : top;
    var text = String(line);
    var cells = counter.textContent.length;
    while (text.length < cells) text = " " + text;
    var spans = counter.querySelectorAll("span");
    if (spans.length <= 1) (spans[0] || counter).textContent = text.slice(-cells);
  }
  // The selected link stays in the window, as the reader keeps it on view.
  function reveal(a) {
    var w = win.getBoundingClientRect(), r = a.getBoundingClientRect();
    if (r.top < w.top) scrollTo(win.scrollTop - (w.top - r.top));
    if (r.bottom > w.bottom) scrollTo(win.scrollTop + (r.bottom - w.bottom));
  }
  function select(i) {
    if (selected >= 0) links[selected].classList.remove("sel");
    selected = i;
    if (i < 0) return;
    links[i].classList.add("sel");
    reveal(links[i]);
  }
  function follow(a) {
    var note = a.getAttribute("data-note");
    var dialog = note && document.getElementById(note);
    if (dialog && dialog.showModal) dialog.showModal();
    else window.location.href = a.href;
  }
  function go(where) {
    if (where) window.location.href = where;
  }
  function openDialog() {
    for (var d of document.querySelectorAll("dialog")) if (d.open) return d;
    return null;
  }

  links.forEach(function (a, i) {
    a.addEventListener("click", function (e) {
      if (a.getAttribute("data-note")) { e.preventDefault(); select(i); follow(a); }
    });
  });

  // A key as the reader takes it: true when the page acted on it.
  function act(key, ctrl, shift) {
    if (key === "Tab" && links.length) {
      select(shift ? (selected <= 0 ? links.length - 1 : selected - 1)
                   : (selected + 1) % links.length);
    } else if (key === "Enter" && selected >= 0) {
      follow(links[selected]);
    } else if (key === "Escape") {
      window.history.back();
    } else if (key === "PageDown" && ctrl) {
      go(body.getAttribute("data-index"));
    } else if (key === "Home" && ctrl) {
      go(body.getAttribute("data-home"));
    } else if (key === "Home") {
      scrollTo(0);
    } else if (key === "End") {
      if (win) scrollTo(win.scrollHeight);
    } else if (key === "PageDown") {
      scrollBy(windowRows());
    } else if (key === "PageUp") {
      scrollBy(-windowRows());
    } else if (key === "ArrowDown") {
      scrollBy(1);
    } else if (key === "ArrowUp") {
      scrollBy(-1);
    } else if (key === "ArrowRight") {
      scrollSideways(1);
    } else if (key === "ArrowLeft") {
      scrollSideways(-1);
    } else if (key === "F1") {
      go(body.getAttribute("data-help"));
    } else {
      return false;
    }
    return true;
  }

  // The key bar's script entries; its links need no script.
  document.querySelectorAll("a[data-key]:not([href])").forEach(function (a) {
    a.addEventListener("click", function (e) {
      e.preventDefault();
      var key = a.getAttribute("data-key");
      act(key.replace("Shift+", ""), false, key.indexOf("Shift+") === 0);
    });
  });

  document.addEventListener("keydown", function (e) {
    var open = openDialog();
    if (open) {
      if (e.key === "Escape" || e.key === "Enter") { e.preventDefault(); open.close(); }
      return;
    }
    var handled = act(e.key, e.ctrlKey, e.shiftKey);
    if (!handled && e.altKey && (e.key === "i" || e.key === "I" || e.code === "KeyI")) {
      var info = document.getElementById("info");
      if (info && info.showModal) info.showModal();
      handled = true;
    }
    if (handled) e.preventDefault();
  });
})();

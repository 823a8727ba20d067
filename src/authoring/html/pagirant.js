// The reader's keys on an exported page: Tab and Shift-Tab move the
// selection among the window's links, Enter follows it, Esc goes back,
// PgUp, PgDn and the arrows scroll the window, F1 help, Ctrl-Home the home
// page, Ctrl-PgDn the keyword index, Alt-I the information box.
(function () {
  "use strict";
  var body = document.body;
  var win = document.getElementById("window");
  var links = win ? Array.prototype.slice.call(win.querySelectorAll("a")) : [];
  var selected = -1;
  links.forEach(function (a, i) { if (a.classList.contains("sel")) selected = i; });
  if (win) win.classList.add("js");

  function rowHeight() {
    var row = win && win.querySelector(".row");
    return row ? row.getBoundingClientRect().height : 20;
  }
  function scrollBy(rows) {
    if (win) win.scrollTop += rows * rowHeight();
  }
  function windowRows() {
    return win ? Math.round(win.clientHeight / rowHeight()) : 0;
  }
  // The selected link stays in the window, as the reader keeps it on view.
  function reveal(a) {
    var w = win.getBoundingClientRect(), r = a.getBoundingClientRect();
    if (r.top < w.top) win.scrollTop -= w.top - r.top;
    if (r.bottom > w.bottom) win.scrollTop += r.bottom - w.bottom;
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

  document.addEventListener("keydown", function (e) {
    var open = openDialog();
    if (open) {
      if (e.key === "Escape" || e.key === "Enter") { e.preventDefault(); open.close(); }
      return;
    }
    var key = e.key, handled = true;
    if (key === "Tab" && links.length) {
      select(e.shiftKey ? (selected <= 0 ? links.length - 1 : selected - 1)
                        : (selected + 1) % links.length);
    } else if (key === "Enter" && selected >= 0) {
      follow(links[selected]);
    } else if (key === "Escape") {
      window.history.back();
    } else if (key === "PageDown" && e.ctrlKey) {
      go(body.getAttribute("data-index"));
    } else if (key === "Home" && e.ctrlKey) {
      go(body.getAttribute("data-home"));
    } else if (key === "PageDown") {
      scrollBy(windowRows());
    } else if (key === "PageUp") {
      scrollBy(-windowRows());
    } else if (key === "ArrowDown") {
      scrollBy(1);
    } else if (key === "ArrowUp") {
      scrollBy(-1);
    } else if (key === "F1") {
      go(body.getAttribute("data-help"));
    } else if (e.altKey && (key === "i" || key === "I" || e.code === "KeyI")) {
      var info = document.getElementById("info");
      if (info && info.showModal) info.showModal();
    } else {
      handled = false;
    }
    if (handled) e.preventDefault();
  });
})();

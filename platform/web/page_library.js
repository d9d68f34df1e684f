// The bridge between the program and its page: the functions the program calls, linked in by
// emscripten (--js-library). The page's own script, page.js, holds the state they share
// (window.VirnPage): the canvas, the queue of events, the file picker and the link.
mergeInto(LibraryManager.library, {
  // The canvas takes the screen mode's size: one canvas pixel a palette pixel.
  virn_page_set_size: function (width, height) {
    VirnPage.setSize(width, height);
  },

  // Rows of the picture, bytes red, green, blue, alpha, into the canvas from `firstRow` down.
  virn_page_draw: function (pixels, width, firstRow, rows) {
    if (rows <= 0) return;
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * rows * 4);
    VirnPage.context.putImageData(new ImageData(bytes, width, rows), 0, firstRow);
  },

  // The oldest queued event into the program's record (see PageEvent in web_platform.cpp); 0
  // when none is queued.
  virn_page_next_event: function (record) {
    const event = VirnPage.events.shift();
    if (!event) return 0;
    const at = record >> 2;
    HEAP32[at] = event.kind;
    HEAP32[at + 1] = event.x || 0;
    HEAP32[at + 2] = event.y || 0;
    HEAP32[at + 3] = event.button || 0;
    HEAP32[at + 4] = event.clicks || 0;
    HEAP32[at + 5] = event.modifiers || 0;
    stringToUTF8(event.key || '', record + 24, 32);
    return 1;
  },

  virn_page_set_title: function (title) {
    VirnPage.setTitle(UTF8ToString(title));
  },

  // A file of the page's folder handed to the user as a download named `name`.
  virn_page_download__deps: ['$FS'],
  virn_page_download: function (path, name) {
    VirnPage.download(FS.readFile(UTF8ToString(path)), UTF8ToString(name));
  },

  virn_page_pick_file: function (accept) {
    VirnPage.pickFile(UTF8ToString(accept));
  },

  virn_page_full_screen: function () {
    VirnPage.toggleFullScreen();
  },

  // The browser's turn: the program's stack is put aside and taken up again by a message the page
  // sends itself, which, unlike a timer, is never held back to a minimum delay.
  virn_page_yield__deps: ['$Asyncify'],
  virn_page_yield: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      VirnPage.yieldTo(wakeUp);
    });
  },

  // The length of the link's text (the address after "#h="); with room, the text too.
  virn_page_link: function (text, capacity) {
    const link = VirnPage.linkText();
    if (capacity > 0) stringToUTF8(link, text, capacity);
    return lengthBytesUTF8(link);
  },

  virn_page_ended: function () {
    VirnPage.ended();
  },
});

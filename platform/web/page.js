// The page around the program: the canvas scaled by whole factors, the browser's keyboard and
// mouse events queued for the program (it takes them in at its frame deadlines), the file picker
// and dropped files, downloads, full screen, and the button that copies a link to the history.
'use strict';

const VirnPage = (() => {
  const canvas = document.getElementById('screen');
  const readout = document.getElementById('readout');
  const linkField = document.getElementById('link');
  const picker = document.getElementById('picker');
  const stage = document.getElementById('stage');
  const events = [];
  const channel = new MessageChannel();
  let wake = null;
  let wheelRest = 0;

  const EVENT = { keyDown: 1, pointerMove: 2, buttonDown: 3, buttonUp: 4, wheel: 5, pointerLeave: 6, redraw: 7 };

  channel.port1.onmessage = () => {
    const w = wake;
    wake = null;
    if (w) w();
  };

  // The largest whole factor of device pixels that fits the room, at least 1.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === stage;
    const roomWidth = full ? screen.width : stage.parentElement.clientWidth;
    const roomHeight = full ? screen.height : window.innerHeight - canvas.getBoundingClientRect().top + window.scrollY - 8;
    const factor = Math.max(1, Math.floor(Math.min(roomWidth * ratio / canvas.width, roomHeight * ratio / canvas.height)));
    canvas.style.width = (canvas.width * factor / ratio) + 'px';
    canvas.style.height = (canvas.height * factor / ratio) + 'px';
  }

  // The canvas pixel under a mouse event.
  function pixelOf(event) {
    const box = canvas.getBoundingClientRect();
    return {
      x: Math.floor((event.clientX - box.left) * canvas.width / box.width),
      y: Math.floor((event.clientY - box.top) * canvas.height / box.height),
    };
  }

  function typingElsewhere(event) {
    const target = event.target;
    return target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA');
  }

  // Every key belongs to the program, so the browser's own uses of them are kept out of its way
  // (those it never gives a page, such as Ctrl+W, excepted).
  window.addEventListener('keydown', (event) => {
    if (typingElsewhere(event)) return;
    if (['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock'].includes(event.key)) return;
    event.preventDefault();
    const modifiers = (event.altKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.metaKey ? 4 : 0) | (event.repeat ? 8 : 0);
    events.push({ kind: EVENT.keyDown, key: event.key, modifiers });
  });

  canvas.addEventListener('mousemove', (event) => events.push({ kind: EVENT.pointerMove, ...pixelOf(event) }));
  canvas.addEventListener('mouseleave', () => events.push({ kind: EVENT.pointerLeave }));
  canvas.addEventListener('mousedown', (event) => {
    event.preventDefault();
    canvas.focus();
    events.push({ kind: EVENT.buttonDown, ...pixelOf(event), button: event.button, clicks: event.detail });
  });
  window.addEventListener('mouseup', (event) => {
    events.push({ kind: EVENT.buttonUp, ...pixelOf(event), button: event.button, clicks: event.detail });
  });
  window.addEventListener('mousemove', (event) => {
    if (event.buttons !== 0 && event.target !== canvas) events.push({ kind: EVENT.pointerMove, ...pixelOf(event) });
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // One zoom step a notch of a mouse wheel, however far the browser scrolls for one; a touchpad's
  // small movements add up to one.
  const notch = 50;
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    const delta = event.deltaMode === 0 ? event.deltaY : event.deltaY * notch;
    wheelRest = Math.abs(delta) >= notch ? delta : wheelRest + delta;
    if (Math.abs(wheelRest) < notch) return;
    events.push({ kind: EVENT.wheel, ...pixelOf(event), button: wheelRest < 0 ? 1 : -1 });
    wheelRest = 0;
  }, { passive: false });

  // A file picked or dropped goes into the program's folder; the program types its name into a
  // load that asks for one, or keeps it for the next load.
  async function arrive(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const name = Module._malloc(lengthBytesUTF8(file.name) + 1);
    stringToUTF8(file.name, name, lengthBytesUTF8(file.name) + 1);
    const data = Module._malloc(Math.max(bytes.length, 1));
    HEAPU8.set(bytes, data);
    Module._virn_file_arrived(name, data, bytes.length);
    Module._free(data);
    Module._free(name);
  }
  picker.addEventListener('change', () => {
    if (picker.files.length > 0) arrive(picker.files[0]);
    picker.value = '';
  });
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    if (event.dataTransfer.files.length > 0) arrive(event.dataTransfer.files[0]);
  });

  // Browsers open addresses of up to about two million characters; a longer link would not open.
  const maxLink = 2000000;
  document.getElementById('copy-link').addEventListener('click', async () => {
    // A direct call: the program is between two of its steps, put aside, and ccall would take the
    // put-aside program for this call's own waiting.
    const text = UTF8ToString(Module._virn_history_link());
    const address = location.href.split('#')[0] + '#h=' + text;
    if (!text) {
      linkField.value = 'No run yet: the history is empty.';
    } else if (address.length > maxLink) {
      linkField.value = `The history is too large for a link (${(address.length / 1e6).toFixed(1)} million characters): save it instead.`;
    } else {
      linkField.value = address;
      linkField.select();
      try {
        await navigator.clipboard.writeText(address);
      } catch (error) {
        document.execCommand('copy');  // pages served without https have no clipboard interface
      }
    }
    canvas.focus();  // the keys are the program's again
  });
  // A link pasted into this page's address opens as it does in a new page.
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith('#h=')) location.reload();
  });

  window.addEventListener('resize', () => {
    fit();
    events.push({ kind: EVENT.redraw });
  });
  document.addEventListener('fullscreenchange', () => {
    fit();
    events.push({ kind: EVENT.redraw });
  });

  return {
    canvas,
    context: canvas.getContext('2d', { alpha: false }),
    events,
    setSize(width, height) {
      canvas.width = width;
      canvas.height = height;
      fit();
    },
    setTitle(text) {
      document.title = text;
      readout.textContent = text;
    },
    yieldTo(wakeUp) {
      wake = wakeUp;
      channel.port2.postMessage(0);
    },
    download(bytes, name) {
      const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      const anchor = document.createElement('a');
      anchor.href = url;
      anchor.download = name;
      document.body.appendChild(anchor);
      anchor.click();
      anchor.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    },
    pickFile(accept) {
      picker.accept = accept;
      picker.click();
    },
    toggleFullScreen() {
      if (document.fullscreenElement) document.exitFullscreen();
      else stage.requestFullscreen().catch(() => {});
    },
    linkText() {
      return location.hash.startsWith('#h=') ? location.hash.slice(3) : '';
    },
    ended() {
      readout.textContent = 'VIRN has ended. Reload the page to start again.';
      document.title = 'VIRN';
    },
  };
})();

var Module = {
  canvas: VirnPage.canvas,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
};

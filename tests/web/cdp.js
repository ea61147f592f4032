// A small client of Chromium's DevTools protocol, for the page's tests: headless Chromium
// started with --remote-debugging-pipe (the protocol over the child's file descriptors 3 and
// 4, one JSON message per NUL-terminated record), so no port is opened and nothing from npm
// is needed.
//
//   const { launch } = require('./cdp.js');
//   const browser = await launch({ userDataDir, width: 800, height: 600 });
//   const page = await browser.newPage('http://127.0.0.1:PORT/');
//   await page.waitFor('window.ready === true', 10000);
//   await page.press('Control', 100);
//   page.errors                       // console errors, uncaught exceptions, Log errors
//   await browser.close();
//
// The caller owns userDataDir (a fresh folder, removed afterwards): the browser's profile,
// its home, caches and temporary files all go inside it.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

// The keys the game's tests press: what the browser's key events carry for each (key, code,
// the legacy keyCode that SDL maps from, and the text a printable key types).
const KEYS = (() => {
  const table = {
    ArrowLeft: { code: 'ArrowLeft', keyCode: 37 },
    ArrowUp: { code: 'ArrowUp', keyCode: 38 },
    ArrowRight: { code: 'ArrowRight', keyCode: 39 },
    ArrowDown: { code: 'ArrowDown', keyCode: 40 },
    Control: { code: 'ControlLeft', keyCode: 17, location: 1, modifier: 2 },
    Shift: { code: 'ShiftLeft', keyCode: 16, location: 1, modifier: 8 },
    Alt: { code: 'AltLeft', keyCode: 18, location: 1, modifier: 1 },
    Escape: { code: 'Escape', keyCode: 27 },
    Tab: { code: 'Tab', keyCode: 9 },
    Enter: { code: 'Enter', keyCode: 13, text: '\r' },
    Backspace: { code: 'Backspace', keyCode: 8 },
    ' ': { code: 'Space', keyCode: 32, text: ' ' },
  };
  for (let d = 0; d <= 9; d++) {
    table[String(d)] = { code: `Digit${d}`, keyCode: 48 + d, text: String(d) };
  }
  for (let c = 0; c < 26; c++) {
    const lower = String.fromCharCode(97 + c);
    table[lower] = { code: `Key${lower.toUpperCase()}`, keyCode: 65 + c, text: lower };
  }
  for (let f = 1; f <= 12; f++) table[`F${f}`] = { code: `F${f}`, keyCode: 111 + f };
  return table;
})();

// The flags of a quiet, self-contained headless browser: no first-run work, no network of
// its own, no throttling of a page that has no visible window (the game keeps real time), and
// desktop Chrome's rule that sound waits for the user's first gesture (headless Chromium would
// let it start at once).
const BASE_FLAGS = [
  '--headless',
  '--remote-debugging-pipe',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--no-default-browser-check',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-extensions',
  '--disable-background-timer-throttling',
  '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows',
  '--autoplay-policy=document-user-activation-required',
  '--password-store=basic',
  '--use-mock-keychain',
];

class Connection {
  constructor(input, output) {
    this.input = input;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.closed = null;
    let buffered = Buffer.alloc(0);
    output.on('data', (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      let end;
      while ((end = buffered.indexOf(0)) >= 0) {
        const text = buffered.subarray(0, end).toString('utf8');
        buffered = buffered.subarray(end + 1);
        this.dispatch(JSON.parse(text));
      }
    });
    output.on('close', () => this.fail(new Error('the browser closed its DevTools pipe')));
    input.on('error', (e) => this.fail(e));
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error) {
        waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      } else {
        waiting.resolve(message.result);
      }
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  fail(error) {
    if (this.closed) return;
    this.closed = error;
    for (const waiting of this.pending.values()) waiting.reject(error);
    this.pending.clear();
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.closed) return Promise.reject(this.closed);
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.input.write(JSON.stringify(message) + '\0');
    });
  }

  // Resolves with the first event of this name (and session) for which accept() holds.
  once(method, sessionId, accept = () => true, timeoutMs = 30000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        remove();
        reject(new Error(`no ${method} within ${timeoutMs} ms`));
      }, timeoutMs);
      const listener = (m) => {
        if (m.method === method && m.sessionId === sessionId && accept(m.params)) {
          remove();
          resolve(m.params);
        }
      };
      const remove = () => {
        clearTimeout(timer);
        this.listeners = this.listeners.filter((l) => l !== listener);
      };
      this.listeners.push(listener);
    });
  }
}

// What a console message or an exception says, as one line.
function remoteText(object) {
  if (object.type === 'string') return object.value;
  if (object.value !== undefined) return String(object.value);
  return object.description || object.type;
}

class Page {
  constructor(connection, sessionId, targetId) {
    this.connection = connection;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.messages = [];
    this.errors = [];
    this.modifiers = 0;
    connection.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled') {
        const text = m.params.args.map(remoteText).join(' ');
        this.messages.push({ type: m.params.type, text });
        if (m.params.type === 'error' || m.params.type === 'assert') this.errors.push(text);
      } else if (m.method === 'Runtime.exceptionThrown') {
        const d = m.params.exceptionDetails;
        this.errors.push(d.exception ? remoteText(d.exception) : d.text);
      } else if (m.method === 'Log.entryAdded' && m.params.entry.level === 'error') {
        const e = m.params.entry;
        this.errors.push(e.url ? `${e.text} (${e.url})` : e.text);
      }
    });
  }

  send(method, params) {
    return this.connection.send(method, params, this.sessionId);
  }

  async loaded(start) {
    const load = this.connection.once('Page.loadEventFired', this.sessionId);
    const result = await start();
    if (result && result.errorText) throw new Error(`the page did not load: ${result.errorText}`);
    await load;
  }

  navigate(url) {
    return this.loaded(() => this.send('Page.navigate', { url }));
  }

  reload() {
    return this.loaded(() => this.send('Page.reload', { ignoreCache: false }));
  }

  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', {
      expression,
      awaitPromise: true,
      returnByValue: true,
      userGesture: false,
    });
    if (r.exceptionDetails) {
      const d = r.exceptionDetails;
      throw new Error(`${expression}: ${d.exception ? remoteText(d.exception) : d.text}`);
    }
    return r.result.value;
  }

  // Polls the expression until it is truthy; its value. Throws after timeoutMs.
  async waitFor(expression, timeoutMs = 30000, pollMs = 50) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`waited ${timeoutMs} ms for ${expression}`);
      await sleep(pollMs);
    }
  }

  async key(type, name) {
    const k = KEYS[name];
    if (!k) throw new Error(`no key named ${name}`);
    const down = type === 'keyDown';
    if (k.modifier && down) this.modifiers |= k.modifier;
    const event = {
      type: down && k.text && !(this.modifiers & 2) ? 'keyDown' : down ? 'rawKeyDown' : 'keyUp',
      key: name,
      code: k.code,
      windowsVirtualKeyCode: k.keyCode,
      nativeVirtualKeyCode: k.keyCode,
      location: k.location || 0,
      modifiers: this.modifiers,
    };
    if (event.type === 'keyDown') {
      event.text = k.text;
      event.unmodifiedText = k.text;
    }
    if (k.modifier && !down) this.modifiers &= ~k.modifier;
    await this.send('Input.dispatchKeyEvent', event);
  }

  keyDown(name) {
    return this.key('keyDown', name);
  }

  keyUp(name) {
    return this.key('keyUp', name);
  }

  async press(name, holdMs = 50) {
    await this.keyDown(name);
    await sleep(holdMs);
    await this.keyUp(name);
  }

  async click(x, y) {
    const at = { x, y, button: 'left', clickCount: 1 };
    await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
    await this.send('Input.dispatchMouseEvent', { type: 'mousePressed', ...at });
    await this.send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...at });
  }

  // Closes the tab (what it holds, such as a Web Lock, is let go).
  async close() { await this.connection.send('Target.closeTarget', {targetId: this.targetId}); }

  async screenshot() {
    const r = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(r.data, 'base64');
  }

  async metrics() {
    const r = await this.send('Performance.getMetrics');
    return Object.fromEntries(r.metrics.map((m) => [m.name, m.value]));
  }
}

class Browser {
  constructor(child, connection, width, height) {
    this.child = child;
    this.connection = connection;
    this.width = width;
    this.height = height;
    this.exited = new Promise((resolve) => child.once('exit', resolve));
  }

  // A new tab at url, its console and errors collected from before the page's first line;
  // `metrics`: false leaves the tab the window's own size (a headed browser's real window).
  async newPage(url, { metrics = true } = {}) {
    const c = this.connection;
    const { targetId } = await c.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await c.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(c, sessionId, targetId);
    await Promise.all([
      page.send('Runtime.enable'),
      page.send('Page.enable'),
      page.send('Log.enable'),
      page.send('Performance.enable'),
      metrics ? page.send('Emulation.setDeviceMetricsOverride', {
        width: this.width,
        height: this.height,
        deviceScaleFactor: 1,
        mobile: false,
      }) : null,
    ]);
    await page.navigate(url);
    return page;
  }

  // Ends the browser and every process it started (they share its process group).
  async close() {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.connection.send('Browser.close').catch(() => {});
      const timer = setTimeout(() => killGroup(this.child, 'SIGKILL'), 5000);
      await this.exited;
      clearTimeout(timer);
    }
    killGroup(this.child, 'SIGKILL');  // helpers that outlived the browser itself
  }
}

function killGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch (e) {
    if (e.code !== 'ESRCH') throw e;
  }
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Starts headless Chromium (CHROMIUM, else /usr/bin/chromium) with its profile, home and
// temporary files in userDataDir; `headed`: in a window on the X display of $DISPLAY.
async function launch({ userDataDir, width = 1024, height = 768, args = [], headed = false }) {
  if (!userDataDir) throw new Error('launch: a userDataDir is needed');
  const executable = process.env.CHROMIUM || '/usr/bin/chromium';
  const home = path.join(userDataDir, 'home');
  const tmp = path.join(userDataDir, 'tmp');
  fs.mkdirSync(home, { recursive: true });
  fs.mkdirSync(tmp, { recursive: true });
  const flags = [...BASE_FLAGS.filter((f) => !headed || f !== '--headless'),
    `--user-data-dir=${path.join(userDataDir, 'profile')}`, `--window-size=${width},${height}`, ...args];
  // Chromium's sandbox refuses to start as root; for anyone else it stays on.
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const child = spawn(executable, [...flags, 'about:blank'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
    detached: true,  // a process group of its own, ended whole by close()
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_CACHE_HOME: path.join(home, '.cache'),
      TMPDIR: tmp,
    },
  });
  let stderr = '';
  child.stderr.on('data', (d) => {
    if (stderr.length < 65536) stderr += d;
  });
  const started = new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('spawn', resolve);
  });
  await started;
  const connection = new Connection(child.stdio[3], child.stdio[4]);
  child.once('exit', (code, signal) =>
    connection.fail(new Error(`the browser ended (${signal || code}): ${stderr.trim()}`)));
  const browser = new Browser(child, connection, width, height);
  try {
    await connection.send('Browser.getVersion');
  } catch (e) {
    await browser.close();
    throw e;
  }
  return browser;
}

module.exports = { launch, KEYS, sleep };

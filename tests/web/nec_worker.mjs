// The page's NEC-2 worker under node, made as the page makes it: the site's
// gamma_nec.js run as a page script gives the worker's source, which runs
// in a context of its own that stands for the worker (self, postMessage,
// onmessage), after the analysis module's source when one is given.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import vm from 'node:vm';

// The worker's source as the page gets it from gamma_nec.js.
export function workerSource(site) {
  const page = { self: {} };
  vm.runInNewContext(readFileSync(join(site, 'gamma_nec.js'), 'utf8'), page);
  return page.self.gammaNecWorkerSource;
}

// A worker of that source. request(message) posts a message with a fresh
// id and resolves with the worker's last reply to it; the progress replies
// before it go to onProgress.
export function startWorker(site, { prelude = '', onProgress = () => {} } = {}) {
  const pending = new Map();
  const context = {
    atob,
    console,
    WebAssembly,
    TextDecoder,
    TextEncoder,
    performance,
    setTimeout,
    clearTimeout,
    location: { href: 'blob:null/worker' },
    importScripts() {},
    postMessage(message) {
      const waiting = pending.get(message.id);
      if (!waiting) return;
      if (message.kind === 'progress') {
        onProgress(message);
        return;
      }
      pending.delete(message.id);
      waiting(message);
    },
  };
  context.self = context;
  vm.createContext(context);
  vm.runInContext(prelude + workerSource(site), context);
  let next = 0;
  return {
    request(message) {
      const id = ++next;
      return new Promise((resolve) => {
        pending.set(id, resolve);
        context.onmessage({ data: { id, ...message } });
      });
    },
  };
}

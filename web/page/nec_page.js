// The page's side of its NEC-2 work, loaded with nec2c in gamma_nec.js when
// NEC-2 is first asked for: starts the worker, sends it the request, shows
// its progress and its answer, and stops it when asked.
//
// The worker runs the page's own analysis module beside nec2c; it is made
// from a string (the module's source and the worker's), as a page opened
// from disk may not start a worker from a file, and so are the workers
// that run a round's nec2c runs for it side by side (blob: workers, as
// the page's policy allows: worker-src blob:). A stop ends the workers;
// the next request starts new ones.
'use strict';

self.gammaNec = (function () {
  let worker = null;
  let running = null;  // {id, resolve, onProgress} of the request under way
  let nextId = 0;

  // Workers that run nec2c for the analysis worker, a round's runs side by
  // side: as many as the browser has cores, at most POOL_MOST; each is
  // given one end of a channel and the analysis worker the other.
  const POOL_MOST = 8;
  let pool = [];

  function startPool(analysisWorker) {
    const cores = Math.max(1, Math.min(POOL_MOST, navigator.hardwareConcurrency || 2));
    if (cores < 2 || typeof MessageChannel !== 'function') return;
    const source = URL.createObjectURL(new Blob(['var _scriptDir;\n' + self.gammaNecWorkerSource],
                                                { type: 'text/javascript' }));
    const ports = [];
    for (let i = 0; i < cores; ++i) {
      const channel = new MessageChannel();
      const server = new Worker(source);
      server.postMessage({ kind: 'serve' }, [channel.port1]);
      pool.push(server);
      ports.push(channel.port2);
    }
    analysisWorker.postMessage({ kind: 'pool' }, ports);
  }

  function startWorker() {
    const source = 'var _scriptDir;\nvar createGammaMatch = ' + createGammaMatch.toString() +
        ';\n' + self.gammaNecWorkerSource;
    const made = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    try {
      startPool(made);
    } catch {
      // No workers beside it: the analysis worker makes each run itself.
      for (const server of pool) server.terminate();
      pool = [];
    }
    made.onmessage = (event) => {
      const message = event.data;
      if (running === null || message.id !== running.id) return;
      if (message.kind === 'progress') {
        running.onProgress(message.done, message.most);
        return;
      }
      const { resolve } = running;
      running = null;
      resolve(message);
    };
    made.onerror = (event) => {
      event.preventDefault();
      if (running === null) return;
      const { resolve } = running;
      running = null;
      resolve({ kind: 'failed', message: event.message || 'the NEC-2 worker stopped' });
    };
    return made;
  }

  // Sends one request; resolves with the worker's answer, or with
  // {kind: 'stopped'} when stop() ended it first.
  function request(message, onProgress = () => {}) {
    if (running !== null) return Promise.resolve({ kind: 'busy' });
    if (worker === null) worker = startWorker();
    const id = ++nextId;
    return new Promise((resolve) => {
      running = { id, resolve, onProgress };
      worker.postMessage({ id, ...message });
    });
  }

  function stop() {
    if (worker !== null) worker.terminate();
    worker = null;
    for (const server of pool) server.terminate();
    pool = [];
    if (running === null) return;
    const { resolve } = running;
    running = null;
    resolve({ kind: 'stopped' });
  }

  return {
    // The NEC-2 analysis: args are the texts gm_nec_analysis takes.
    analyse: (args, onProgress) => request({ kind: 'analysis', args }, onProgress),
    // The page's own analysis with NEC-2 as its runner: args are the texts
    // gm_nec_page takes.
    analysePage: (args, onProgress) => request({ kind: 'page', args }, onProgress),
    // One run of nec2c on a deck's text, as the program would run it.
    runDeck: (deck) => request({ kind: 'nec2c', deck }),
    stop,
    busy: () => running !== null,
  };
})();

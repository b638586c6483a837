// The page's NEC-2 worker. nec2c runs here (or in the page's workers of
// the same source that serve this one, a round's runs side by side), never
// on the page's own thread, so the page stays responsive through a
// refinement of many runs, and stopping one ends the workers. Each run instantiates the compiled module
// afresh (nec2c keeps its state in globals and ends with exit()), with the
// deck and the output on the instance's in-memory file system.
//
// The page starts the worker with the source of its own analysis module
// before this code (createGammaMatch), so that the analysis runs here with
// nec2c as its NEC-2 runner. Messages:
//   {id, kind: 'nec2c', deck}      -> {id, kind: 'nec2c', status, output, stderr}
//   {id, kind: 'analysis', args}   -> {id, kind: 'progress', done, most} ...,
//                                     (args: the texts gm_nec_analysis takes)
//                                     {id, kind: 'analysis', json}
//   {id, kind: 'page', args}       -> {id, kind: 'page', json}
//                                     (args: the texts gm_nec_page takes)
//   {kind: 'pool'} and ports        -> (none): workers to run nec2c in
//   {kind: 'serve'} and a port      -> (none): on the port, {id, deck}
//                                     -> {id, status, output, stderr}
// and {id, kind: 'failed', message} when the work itself fails.
'use strict';

let compiledNec2c = null;

function nec2cModule() {
  if (compiledNec2c === null) {
    // Two hexadecimal digits a byte (bundle.mjs).
    const digit = (c) => (c <= 57 ? c - 48 : c - 87);
    const bytes = new Uint8Array(NEC2C_WASM.length >> 1);
    for (let i = 0; i < bytes.length; ++i) {
      bytes[i] = (digit(NEC2C_WASM.charCodeAt(2 * i)) << 4) | digit(NEC2C_WASM.charCodeAt(2 * i + 1));
    }
    compiledNec2c = new WebAssembly.Module(bytes);
  }
  return compiledNec2c;
}

// One run of nec2c on the deck's text: its exit status, its output file
// (empty when it wrote none) and what it wrote to standard error.
function runNec2c(deck) {
  const compiled = nec2cModule();
  const stderr = [];
  const instance = {
    noInitialRun: true,
    print: () => {},
    printErr: (line) => stderr.push(line),
    // exit() ends the run, not the worker.
    quit: (status, toThrow) => {
      throw toThrow;
    },
    instantiateWasm(imports, receive) {
      const made = new WebAssembly.Instance(compiled, imports);
      receive(made, compiled);
      return made.exports;
    },
  };
  createNec2c(instance);
  instance.FS.writeFile('/deck.nec', deck);
  const status = instance.callMain(['-i', '/deck.nec', '-o', '/deck.out']);
  let output = '';
  if (instance.FS.analyzePath('/deck.out').exists) {
    output = instance.FS.readFile('/deck.out', { encoding: 'utf8' });
  }
  return { status, output, stderr: stderr.join('\n') };
}

// A run as the analysis module takes it: 'O' and nec2c's output, or 'E'
// and why there is none.
function answerOf(deck) {
  try {
    const run = runNec2c(deck);
    return run.output !== ''
      ? 'O' + run.output
      : 'Enec2c stopped with status ' + run.status + (run.stderr ? ': ' + run.stderr : '');
  } catch (error) {
    return 'Enec2c failed in the browser: ' + error;
  }
}

// The runs of the request under way by deck text, and the decks a round
// asked for that are not among them yet.
const answers = new Map();
let pendingDecks = [];

// The workers that run nec2c side by side, each reached through a port
// the page gave this worker (the page starts them: a worker of a page
// opened from disk may not start one); none: each run is made here, in
// turn.
const pool = [];

function poolAvailable() {
  return pool.length > 0;
}

function poolWorker(port) {
  const made = { port, done: null, next: 0, failed: false };
  port.onmessage = (event) => {
    const { status, output, stderr } = event.data;
    const done = made.done;
    made.done = null;
    if (done) {
      done(output !== '' ? 'O' + output
                         : 'Enec2c stopped with status ' + status + (stderr ? ': ' + stderr : ''));
    }
  };
  made.run = (deck) => new Promise((resolve) => {
    made.done = resolve;
    port.postMessage({ id: ++made.next, deck });
  });
  return made;
}

// Runs the decks in the pool, each answer into `answers`.
async function runInPool(decks) {
  let next = 0;
  const lane = async (runner) => {
    while (next < decks.length) {
      const deck = decks[next++];
      answers.set(deck, await runner.run(deck));
    }
  };
  await Promise.all(pool.slice(0, decks.length).map(lane));
}

// A round's runs, as the analysis module asks for them: their answers when
// all are here; else null, the decks to run (those the round needs and
// those it asked ahead) waiting in pendingDecks. Without a pool each is
// run here at once.
function necRunSet(needed, ahead) {
  if (!poolAvailable()) {
    for (const deck of needed) {
      if (!answers.has(deck)) answers.set(deck, answerOf(deck));
    }
  }
  if (needed.every((deck) => answers.has(deck))) return needed.map((deck) => answers.get(deck));
  pendingDecks = [...new Set(needed.concat(ahead))].filter((deck) => !answers.has(deck));
  return null;
}

let analysis = null;

// The page's analysis module, made once, with nec2c as its runner.
async function analysisModule(id) {
  if (analysis === null) {
    if (typeof createGammaMatch !== 'function') throw new Error('the analysis module is missing');
    analysis = await createGammaMatch({ necRun: runNec2c, necRunSet });
  }
  let told = 0;
  analysis.necProgress = (done, most) => {
    // An analysis made again after its runs tells only the runs past those told.
    if (done <= told) return;
    told = done;
    postMessage({ id, kind: 'progress', done, most });
  };
  return analysis;
}

// The analysis (a function of the module and its texts) made again from
// the start until no run it asks for is still to be made: each time, the
// round it stopped at is run, side by side, and its answers kept.
async function analyseInTurn(module, which, args) {
  answers.clear();
  for (;;) {
    pendingDecks = [];
    const json = module.callText(which, ...args);
    if (pendingDecks.length === 0) return json;
    await runInPool(pendingDecks);
  }
}

onmessage = async (event) => {
  const { id, kind } = event.data;
  if (kind === 'pool') {
    // The ports of the page's workers that run nec2c for this one.
    for (const port of event.ports) pool.push(poolWorker(port));
    return;
  }
  if (kind === 'serve') {
    // This worker runs nec2c for another, through the port.
    const port = event.ports[0];
    port.onmessage = (message) => {
      let answer;
      try {
        answer = runNec2c(message.data.deck);
      } catch (error) {
        answer = { status: -1, output: '', stderr: String(error && error.message ? error.message : error) };
      }
      port.postMessage({ id: message.data.id, ...answer });
    };
    return;
  }
  try {
    if (kind === 'nec2c') {
      postMessage({ id, kind, ...runNec2c(event.data.deck) });
    } else if (kind === 'analysis') {
      const module = await analysisModule(id);
      postMessage({ id, kind, json: await analyseInTurn(module, module._gm_nec_analysis,
                                                        event.data.args) });
    } else if (kind === 'page') {
      const module = await analysisModule(id);
      postMessage({ id, kind, json: await analyseInTurn(module, module._gm_nec_page,
                                                        event.data.args) });
    } else {
      postMessage({ id, kind: 'failed', message: `unknown request ${kind}` });
    }
  } catch (error) {
    postMessage({ id, kind: 'failed', message: String(error && error.message ? error.message : error) });
  }
};

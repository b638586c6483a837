// The page's NEC-2 worker. nec2c runs here, never on the page's own thread,
// so the page stays responsive through a refinement of many runs, and
// stopping one ends the worker. Each run instantiates the compiled module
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

let analysis = null;

// The page's analysis module, made once, with nec2c as its runner.
async function analysisModule(id) {
  if (analysis === null) {
    if (typeof createGammaMatch !== 'function') throw new Error('the analysis module is missing');
    analysis = await createGammaMatch({ necRun: runNec2c });
  }
  analysis.necProgress = (done, most) => postMessage({ id, kind: 'progress', done, most });
  return analysis;
}

onmessage = async (event) => {
  const { id, kind } = event.data;
  try {
    if (kind === 'nec2c') {
      postMessage({ id, kind, ...runNec2c(event.data.deck) });
    } else if (kind === 'analysis') {
      const module = await analysisModule(id);
      postMessage({ id, kind, json: module.callText(module._gm_nec_analysis, ...event.data.args) });
    } else if (kind === 'page') {
      const module = await analysisModule(id);
      postMessage({ id, kind, json: module.callText(module._gm_nec_page, ...event.data.args) });
    } else {
      postMessage({ id, kind: 'failed', message: `unknown request ${kind}` });
    }
  } catch (error) {
    postMessage({ id, kind: 'failed', message: String(error && error.message ? error.message : error) });
  }
};

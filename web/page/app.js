// The page's behaviour: reads the seven answers, asks the module for the
// design, shows the console's report lines and gamma_tune's analysis of the
// match as built, and keeps the answers and settings in the address so that
// a design can be bookmarked and shared.
'use strict';

(function () {
  // The answers in the order the dialog asks them; each id is also the
  // answer's key in the address.
  const FIELDS = ['f', 'r', 'x', 'z', 'D', 'd', 'S'];
  // The analysis settings, each id also its key in the address and in the
  // settings the module reads.
  const SETTINGS = ['match', 'sC', 'climit', 'balun', 'th', 'rad', 'rlen', 'unit', 'L', 'C', 'P',
                    'tube', 'crod', 'diel', 'er', 'mr', 'mx', 'from', 'to', 'step', 'holds',
                    'cable', 'clen', 'bfrom', 'bto', 'chart', 'EL', 'H', 'tag'];
  // The settings whose field starts with a value: kept out of the address
  // while they hold it.
  const DEFAULTS = { match: 'gamma', unit: 'in', diel: 'air', holds: 'antenna', chart: 'no' };
  // What each match takes from the fields, beside its own.
  const MATCH_NOTES = {
    gamma: 'The gamma: one rod strapped to the element and a series capacitor.',
    omega: 'A gamma rod shorter than the gamma needs, with a shunt capacitor across the feed. ' +
        'Give the rod length as built below: the strap stays where it is and the series and ' +
        'shunt capacitors match the line. An omega only steps the resistance up.',
    t: 'A gamma section each side of the element\'s centre, fed balanced. Both sides alike: the rod length and capacitor below are each side\'s, R + jX the whole ' +
        'element\'s at its centre, unbroken.',
    tower: 'A grounded tower fed by a gamma wire strapped to it. D is the tower\'s equivalent diameter, d the gamma wire\'s and S its spacing from ' +
        'the tower\'s axis; the rod length below is the strap height. R + jX is the tower\'s ' +
        'base impedance: left empty, NEC-2 models the tower over its ground (below).',
  };
  // The sweep table lists at most this many frequencies; the pictures and
  // the figures above it use them all.
  const MAX_TABLE_POINTS = 2000;
  // An analyzer's one-port file of the largest sweep gamma_tune takes
  // (100,001 frequencies) is a few megabytes; a larger file is refused
  // before it is read.
  const MAX_FILE_BYTES = 16 * 1024 * 1024;
  const REFUSED_SPACING = 'S must be greater than D/2 + d/2';
  // No answer or setting is longer than this (the fields' maxlength): an
  // address holding more is cut to it, so a pasted megabyte never reaches
  // the module or the address.
  const MAX_FIELD_LENGTH = 64;

  const form = document.getElementById('design');
  const summary = document.getElementById('result-summary');
  const report = document.getElementById('report');
  const share = document.getElementById('share');
  const bound = document.getElementById('S-bound');
  const input = (id) => document.getElementById(id);
  const error = (id) => document.getElementById(id + '-error');

  function setError(id, text) {
    error(id).textContent = text;
    input(id).setAttribute('aria-invalid', text === '' ? 'false' : 'true');
  }

  function answerProblem(status, text) {
    switch (status) {
      case 'malformed':
        return 'Not a number: the console would stop its run on this answer.';
      case 'too-large':
        return 'Too large for the console\'s single-precision numbers.';
      case 'none':
        return text.trim() === '' ? '' : 'This gives no value (a comma or a slash is an empty answer).';
      default:
        return '';
    }
  }

  function readAddress() {
    const params = new URLSearchParams(location.hash.slice(1));
    // An address names the whole design: what it leaves out is empty (or
    // the setting's default), never what the last address held.
    for (const id of FIELDS.concat(SETTINGS)) {
      input(id).value = params.has(id) ? params.get(id).slice(0, MAX_FIELD_LENGTH)
                                       : DEFAULTS[id] ?? '';
    }
  }

  function writeAddress() {
    const params = new URLSearchParams();
    for (const id of FIELDS.concat(SETTINGS)) {
      const value = input(id).value.slice(0, MAX_FIELD_LENGTH);
      if (value !== '' && value !== DEFAULTS[id]) params.set(id, value);
    }
    const hash = '#' + params.toString();
    if (location.hash !== hash) history.replaceState(null, '', hash);
  }

  function showReport(text) {
    report.textContent = text.replace(/\r\n/g, '\n').replace(/\n$/, '');
    report.hidden = text === '';
    markScrolling();
  }

  // A figure (a number, or an impedance with its reactance, or a change in
  // per cent) is kept on one line: a narrow screen wraps the text between
  // figures, never inside one.
  const FIGURE = /[-+]?\d+(?:\.\d+)?(?: [-+]\d+(?:\.\d+)?j)?j?(?: ?%)?/g;

  function showFigures(node, text) {
    const parts = [];
    let last = 0;
    for (const match of text.matchAll(FIGURE)) {
      if (match.index > last) parts.push(text.slice(last, match.index));
      const figure = document.createElement('span');
      figure.className = 'figure';
      figure.textContent = match[0];
      parts.push(figure);
      last = match.index + match[0].length;
    }
    if (last < text.length) parts.push(text.slice(last));
    node.replaceChildren(...parts);
  }

  // design: the console's design of the answers; ownDesign: the match's own
  // design when it is not the console's (a T match's sides), or null.
  function render(design, ownDesign) {
    FIELDS.forEach((id, i) => setError(id, answerProblem(design.answers[i], input(id).value)));
    bound.textContent = design.bound === null
        ? 'must be greater than (D/2 + d/2)'
        : 'Gamma rod spacing ( > ' + design.bound + ')';
    share.hidden = !design.complete;
    document.body.dataset.outcome = design.kind ?? (design.complete ? 'none' : 'incomplete');
    // The report's own design (of a T's sides, or of R and X from a file or
    // NEC-2) in place of the console's.
    if (ownDesign !== null) {
      summary.textContent = ownDesign.summary;
      showReport(ownDesign.text);
      return;
    }

    if (!design.complete) {
      summary.textContent = design.answers.every((status) => status === 'value' || status === 'none')
          ? 'Enter all seven answers to design the match.'
          : 'Correct the marked answers to design the match.';
      showReport('');
      return;
    }
    if (!design.accepted) {
      setError('S', REFUSED_SPACING + ': the spacing must exceed ( > ' + design.bound.trim() + ').');
      summary.textContent = 'The spacing is refused: ' + REFUSED_SPACING +
          '. The console asks for S again.';
      showReport('');
      return;
    }
    if (design.fault !== null) {
      summary.textContent = 'No design: with these answers the console program stops with the math error "' +
          design.fault.function + ': ' + design.fault.kind + ' error".';
      showReport('');
      return;
    }
    if (design.kind === 'Matched') {
      summary.textContent = design.converged
          ? 'A gamma match is possible:'
          : 'A gamma match was found, but the search did not converge:';
    } else {
      summary.textContent = 'No gamma match is possible with these answers; the largest feed line ' +
          'impedance that can be matched is ' + design.largest.trim() + ' ohms.';
    }
    showReport(design.report);
  }


  function element(tag, text, attributes = {}) {
    const node = document.createElement(tag);
    if (text !== undefined) node.textContent = text;
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
    return node;
  }

  // Label and value pairs as a table of rows, each label its row's header;
  // a label alone heads the rows after it.
  function fillRows(table, rows) {
    const body = element('tbody');
    for (const [label, value] of rows) {
      const row = element('tr');
      if (value === undefined) {
        row.append(element('th', label,
                           { scope: 'rowgroup', colspan: '2', class: 'rows-heading' }));
      } else {
        const cell = element('td');
        showFigures(cell, value);
        row.append(element('th', label, { scope: 'row' }), cell);
      }
      body.append(row);
    }
    table.replaceChildren(body);
  }

  function fillList(list, texts) {
    list.replaceChildren(...texts.map((text) => element('li', text)));
  }

  // A header row (none when head is empty) and body rows of text, each
  // row's first cell its header.
  function fillTable(table, caption, head, rows) {
    const parts = caption === '' ? [] : [element('caption', caption)];
    if (head.length > 0) {
      const top = element('tr');
      head.forEach((text) => top.append(element('th', text, { scope: 'col' })));
      const headRow = element('thead');
      headRow.append(top);
      parts.push(headRow);
    }
    const body = element('tbody');
    for (const cells of rows) {
      const row = element('tr');
      cells.forEach((text, i) => {
        const cell = element(i === 0 ? 'th' : 'td', undefined, i === 0 ? { scope: 'row' } : {});
        showFigures(cell, text);
        row.append(cell);
      });
      body.append(row);
    }
    table.replaceChildren(...parts, body);
  }

  // The build's fields as each match names them.
  const BUILD_LABELS = {
    L: { gamma: 'Gamma rod length as built', omega: 'Omega rod length as built (needed)',
         t: 'Rod length as built, each side', tower: 'Strap height as built' },
    C: { gamma: 'Series capacitor as built', omega: 'Series capacitor as built',
         t: 'Series capacitor as built, each side', tower: 'Series capacitor as built' },
  };
  const NEC_MATCH_NOTES = {
    gamma: '',
    omega: 'The omega\'s shunt capacitor is a network across the source in NEC-2: the check ' +
        'holds the match as built, the refinement finds its two capacitors, the strap fixed.',
    t: 'The element unbroken, a rod each side of its centre and the balanced feed between ' +
        'their inner ends: NEC-2 checks the T as built and refines each side\'s rod and ' +
        'capacitor.',
    tower: 'The tower, the gamma wire beside it and the feed wire at its base with the source ' +
        'and the capacitor, over average ground or the radials given: NEC-2 gives the base ' +
        'impedance (when R and X are empty), checks the shunt feed as built and refines the ' +
        'strap and capacitor.',
  };

  // Only the chosen match's own fields are shown, and the NEC-2 asks that
  // serve it.
  function showMatchFields() {
    const match = input('match').value;
    for (const [id, labels] of Object.entries(BUILD_LABELS)) {
      document.querySelector('label[for="' + id + '"]').textContent = labels[match] ?? labels.gamma;
    }
    const necNote = document.getElementById('nec-match-note');
    necNote.textContent = NEC_MATCH_NOTES[match] ?? '';
    necNote.hidden = necNote.textContent === '';
    for (const box of document.querySelectorAll('.match-fields')) {
      box.hidden = box.dataset.match !== match;
    }
    document.getElementById('match-note').textContent = MATCH_NOTES[match] ?? '';
    const element = match !== 'tower';
    for (const id of ['nec-bare', 'nec-verify', 'nec-refine', 'nec-element']) {
      document.getElementById(id).hidden = !element;
    }
    for (const id of ['nec-tower', 'nec-tower-refine']) {
      document.getElementById(id).hidden = match !== 'tower';
    }
    document.body.dataset.match = match;
  }

  // A section's box shown when there is one, with the section's title (the
  // report's first line of it) in place of the box's own heading.
  function showHeading(id, section) {
    const box = document.getElementById(id);
    box.hidden = section === null;
    if (section === null) return false;
    const heading = box.querySelector('h3');
    if (heading !== null) {
      heading.dataset.heading ??= heading.textContent;
      heading.textContent = section.title || heading.dataset.heading;
    }
    return true;
  }

  // A section of the report: its heading, its rows and its notes.
  function showSection(id, section) {
    if (!showHeading(id, section)) return false;
    fillRows(document.getElementById(id + '-table'), section.rows);
    const notes = document.getElementById(id + '-notes');
    if (notes) fillList(notes, section.notes);
    return true;
  }

  // The picture shown from a blob of its text, which the browser reads
  // without copying it into an address; the blob it replaces is let go.
  function showPicture(figureId, imageId, svg, description) {
    const figure = document.getElementById(figureId);
    figure.hidden = svg === null;
    const image = document.getElementById(imageId);
    if (image.src.startsWith('blob:')) URL.revokeObjectURL(image.src);
    if (svg === null) {
      image.removeAttribute('src');
      return;
    }
    image.src = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    image.alt = description;
  }

  // On a phone's screen the pictures are drawn narrow, at its width with
  // their text at the size of the body's; elsewhere wide.
  const narrowScreen = window.matchMedia('(max-width: 40rem)');
  let picturedSweep = null;

  function showPictures() {
    const sweep = picturedSweep;
    if (sweep === null) return;
    const narrow = narrowScreen.matches;
    const pick = (name) => sweep[narrow ? name + 'Narrow' : name] ?? null;
    const lowest = sweep.lowestSwr;
    const band = sweep.swr2Band;
    showPicture('swr-figure', 'swr-plot', pick('swrPlot'),
                'The SWR across the sweep: its lowest is ' + lowest + ', and its 2:1 ' +
                'bandwidth, in MHz, is ' + band + '.');
    showPicture('smith-figure', 'smith-chart', pick('smithChart'),
                'The input impedance across the sweep on a Smith chart: its lowest SWR is ' +
                lowest + '.');
    showPicture('rx-figure', 'rx-plot', pick('rxPlot'),
                "Resistance and reactance of the antenna and of the gamma's input across the " +
                'sweep.');
    for (const id of ['swr-plot', 'smith-chart', 'rx-plot']) {
      document.getElementById(id).classList.toggle('narrow', narrow);
    }
  }

  // A table wider than its box says that it scrolls.
  function markScrolling() {
    for (const box of document.querySelectorAll('.scroll')) {
      const hint = box.previousElementSibling;
      if (hint === null || !hint.classList.contains('scroll-hint')) continue;
      hint.hidden = !(box.scrollWidth > box.clientWidth + 1);
    }
  }

  narrowScreen.addEventListener('change', showPictures);
  narrowScreen.addEventListener('change', () => showChartPicture());
  window.addEventListener('resize', markScrolling);
  document.getElementById('sweep-points').addEventListener('toggle', markScrolling);

  // The table of the two answers, their 2:1 bands and the instructions.
  function showBandMatch(match) {
    if (!showSection('band-match', match)) return;
    fillTable(document.getElementById('band-match-grid'), '', match.head, match.table);
  }

  let chartedMatch = null;

  function showTuningChart(chart) {
    const box = document.getElementById('tuning-chart');
    box.hidden = chart === null;
    chartedMatch = chart;
    if (chart === null) return;
    fillRows(document.getElementById('tuning-chart-table'), chart.rows);
    fillTable(document.getElementById('tuning-chart-grid'), chart.title, chart.head, chart.grid);
    showChartPicture();
  }

  function showChartPicture() {
    if (chartedMatch === null) return;
    const narrow = narrowScreen.matches;
    showPicture('chart-figure', 'chart-plot', narrow ? chartedMatch.svgNarrow : chartedMatch.svg,
                'The tuning chart of the SWR over the rod length and the capacitor. ' +
                chartedMatch.rows.map(([label, value]) => 'The ' + label.toLowerCase() + ': ' +
                                      value + '.').join(' '));
    document.getElementById('chart-plot').classList.toggle('narrow', narrow);
  }

  function showSweep(sweep) {
    showSection('sweep', sweep);
    picturedSweep = sweep;
    if (sweep === null) return;
    showPictures();
    const points = document.getElementById('sweep-points');
    points.hidden = sweep.pointCount === 0;
    const shown = sweep.points;
    document.getElementById('sweep-points-summary').textContent =
        'Every frequency of the sweep (' + sweep.pointCount + ')' +
        (shown.length < sweep.pointCount ? ', the first ' + shown.length + ' listed' : '');
    fillTable(document.getElementById('sweep-points-table'), 'The sweep, impedances in ohms',
              ['MHz', 'Antenna R', 'Antenna X', 'Input R', 'Input X', 'SWR'], shown);
  }

  // Two rows for each value changed: the changes, and the SWR each gives.
  function showSensitivity(sensitivity) {
    if (!showHeading('sensitivity', sensitivity)) return;
    fillTable(document.getElementById('sensitivity-table'), '', [], sensitivity.table);
  }

  // The correction at each reading of a file of readings.
  function showCorrectionEach(correction) {
    const box = document.getElementById('correction-each');
    const each = correction?.each ?? [];
    box.hidden = each.length === 0;
    if (each.length === 0) return;
    fillTable(document.getElementById('correction-each-table'), 'Correction at each reading',
              ['MHz', 'Antenna R', 'Antenna X', 'Rod (' + input('unit').value + ')', 'pF'], each);
  }


  function renderAnalysis(analysis) {
    SETTINGS.forEach((id) => setError(id, analysis.problems[id] ?? ''));
    showSection('match-section', analysis.match);
    const asBuilt = analysis.asBuilt;
    showSection('as-built', asBuilt);
    showSensitivity(analysis.sensitivity);
    showSection('coax', analysis.coax);
    showSection('correction', analysis.correction);
    showCorrectionEach(analysis.correction);
    showSweep(analysis.sweep);
    showSection('feed-line', analysis.feedLine);
    showBandMatch(analysis.bandMatch);
    showTuningChart(analysis.tuningChart);
    markScrolling();
    for (const unit of document.querySelectorAll('.length-unit')) unit.textContent = input('unit').value;

    const summary = document.getElementById('analysis-summary');
    // What a builder acts on, kept in view above the fields on a phone.
    const kept = document.getElementById('build-summary');
    if (asBuilt === null) {
      showFigures(summary, analysis.message);
      showFigures(kept, analysis.message);
    } else {
      const parts = ['As built: input impedance ' + asBuilt.inputImpedance + ' ohms, SWR ' +
                     asBuilt.swr + '.'];
      const next = analysis.correction === null ? [] : analysis.correction.notes;
      parts.push(...next);
      if (analysis.sweep !== null) parts.push('Sweep: lowest SWR ' + analysis.sweep.lowestSwr + '.');
      showFigures(summary, parts.join(' '));
      showFigures(kept, ['SWR ' + asBuilt.swr + ' as built: ' + asBuilt.build + '.'].concat(
          next.length > 0 ? ['Next: ' + next.join(' ')] : []).join(' '));
    }
    kept.hidden = false;
    const warnings = document.getElementById('analysis-warnings');
    fillList(warnings, analysis.warnings.map((text) => 'Warning: ' + text));
    warnings.hidden = analysis.warnings.length === 0;
  }

  // The module runs in a worker of its own, so that no design, file or sweep
  // ever holds up the page. The worker is made from the source of the
  // module's factory (loaded by the page's script element, never started
  // here) and of workerMain, as a blob: that works from file:// as from a
  // server.
  function workerMain() {
    const ready = createGammaMatch();
    onmessage = async ({ data }) => {
      const module = await ready;
      if (data.kind === 'analyzer') {
        postMessage({ kind: 'analyzer', answer: analyzerCall(module, data) });
        return;
      }
      if (data.kind === 'file') {
        if (data.bytes === null) {
          module._gm_clear_file();
          postMessage({ kind: 'file', id: data.id, answer: null });
          return;
        }
        const bytes = new Uint8Array(data.bytes);
        const pointer = module._malloc(bytes.length + 1);
        module.HEAPU8.set(bytes, pointer);
        const answer = module.callText((name) => module._gm_load_file(name, pointer, bytes.length),
                            data.name);
        module._free(pointer);
        postMessage({ kind: 'file', id: data.id, answer });
        return;
      }
      const design = JSON.parse(module.callText(module._gm_design, data.answers));
      const analysis = JSON.parse(module.callText(module._gm_analysis, data.answers, data.settings));
      // The page lists the first rows of a long sweep: only those cross.
      if (analysis.sweep !== null) {
        analysis.sweep.pointCount = analysis.sweep.points.length;
        analysis.sweep.points = analysis.sweep.points.slice(0, data.tablePoints);
      }
      postMessage({ kind: 'update', id: data.id, design, analysis });
    };
    // The analyzer's protocol in the module, given the port's bytes.
    function analyzerCall(module, data) {
      switch (data.call) {
        case 'start':
          return module.callText(module._gm_analyzer_start, data.device, data.protocol);
        case 'identify':
          return module.UTF8ToString(module._gm_analyzer_identify());
        case 'sweep':
          return module.callText(module._gm_analyzer_sweep, data.answers, data.settings);
        case 'receive': {
          const pointer = module._malloc(data.bytes.length + 1);
          module.HEAPU8.set(data.bytes, pointer);
          try {
            return module.UTF8ToString(module._gm_analyzer_receive(pointer, data.bytes.length));
          } finally {
            module._free(pointer);
          }
        }
        case 'timeout':
          return module.UTF8ToString(module._gm_analyzer_time_out());
        case 'lost':
          return module.UTF8ToString(module._gm_analyzer_port_lost());
        default:
          module._gm_analyzer_stop();
          return '{"state":"stopped"}';
      }
    }
    ready.then((module) => postMessage({ kind: 'ready',
                                         choices: module.UTF8ToString(module._gm_choices()) }),
               (failure) => postMessage({ kind: 'failed', message: String(failure) }));
  }

  // A file dropped on the box goes to use, as one chosen in its field.
  function takeDroppedFiles(boxId, use) {
    const box = document.getElementById(boxId);
    box.addEventListener('dragover', (event) => {
      event.preventDefault();
      box.classList.add('dragging');
    });
    box.addEventListener('dragleave', () => box.classList.remove('dragging'));
    box.addEventListener('drop', (event) => {
      event.preventDefault();
      box.classList.remove('dragging');
      if (event.dataTransfer.files.length > 0) use(event.dataTransfer.files[0]);
    });
  }

  function startWorker() {
    const source = 'var _scriptDir;\nvar createGammaMatch = ' + createGammaMatch.toString() +
        ';\n(' + workerMain.toString() + ')();\n';
    return new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  }

  function start(worker) {
    // Only the answer to the latest change is shown.
    let latest = 0;
    let lastDesign = null;
    let lastAnalysis = null;

    // The latest answers of the module, with NEC-2's where they stand: the
    // tower's analysis from NEC-2, or the design on NEC-2's element when R
    // and X are left to it.
    function showResults() {
      if (lastDesign === null) return;
      const analysis = nec.towerAnalysis() ?? lastAnalysis;
      render(lastDesign, analysis.design ?? nec.elementDesign());
      renderAnalysis(analysis);
    }
    worker.onmessage = ({ data }) => {
      if (data.kind === 'ready') {
        fillChoices(JSON.parse(data.choices));
        readAddress();
        showMatchFields();
        update();
        document.body.dataset.ready = 'true';
      } else if (data.kind === 'failed') {
        summary.textContent = 'The calculator could not start in this browser: ' + data.message;
      } else if (data.kind === 'analyzer') {
        analyzer.answered(JSON.parse(data.answer));
      } else if (data.kind === 'file') {
        const answer = data.answer === null ? null : JSON.parse(data.answer);
        showFileWarnings(answer);
        update();
      } else if (data.id === latest) {
        // The tower's base impedance waits for NEC-2: its answer stands
        // while the inputs it was given are the page's.
        lastDesign = data.design;
        lastAnalysis = data.analysis;
        showResults();
      }
    };

    function requestTexts() {
      return {
        answers: FIELDS.map((id) => input(id).value).join('\n'),
        settings: SETTINGS.map((id) => id + '=' + input(id).value.replace(/\n/g, ' ')).join('\n'),
      };
    }

    function update() {
      const { answers, settings } = requestTexts();
      worker.postMessage({ kind: 'update', id: ++latest, answers, settings,
                           tablePoints: MAX_TABLE_POINTS });
      writeAddress();
      nec.inputsChanged();
    }

    // The analyzer file goes to the worker as its bytes, read there once;
    // every change after analyses the file kept.
    function useFile(file) {
      const name = document.getElementById('file-name');
      const clear = document.getElementById('file-clear');
      if (file === undefined) {
        name.textContent = '';
        clear.hidden = true;
        input('file').value = '';
        worker.postMessage({ kind: 'file', name: '', bytes: null });
        return;
      }
      if (file.size > MAX_FILE_BYTES) {
        setError('file', file.name + ' is larger than ' + MAX_FILE_BYTES / (1024 * 1024) +
                 ' MB: not an analyzer file of one port. The file before it is kept.');
        return;
      }
      file.arrayBuffer().then((bytes) => {
        name.textContent = 'Read: ' + file.name;
        clear.hidden = false;
        setError('file', '');
        worker.postMessage({ kind: 'file', name: file.name, bytes }, [bytes]);
      }, (failure) => setError('file', 'The file could not be read: ' + failure));
    }

    for (const target of [form, document.getElementById('analysis-form')]) {
      target.addEventListener('submit', (event) => {
        event.preventDefault();
        update();
      });
      target.addEventListener('change', (event) => {
        if (event.target.id === 'match') showMatchFields();
        if (event.target.id !== 'file') update();
      });
    }
    input('file').addEventListener('change', () => useFile(input('file').files[0]));
    document.getElementById('file-clear').addEventListener('click', () => {
      useFile(undefined);
      input('file').focus();
    });
    takeDroppedFiles('drop-zone', useFile);
    window.addEventListener('hashchange', () => {
      readAddress();
      showMatchFields();
      update();
    });
    readAddress();
    showMatchFields();
    const nec = startNec(requestTexts, writeAddress, showResults);
    const analyzer = startAnalyzer(worker, requestTexts, update);
  }

  // The analyzer on the browser's serial port (Web Serial): the page only
  // moves bytes between the port and the module's protocol, which says what
  // to write and what came of each exchange; the module runs gamma_tune's
  // loop on each sweep and keeps it as the page's analyzer file, so the
  // analysis and its pictures follow every sweep.
  function startAnalyzer(worker, requestTexts, update) {
    const read = document.getElementById('analyzer-read');
    const stopButton = document.getElementById('analyzer-stop');
    const status = document.getElementById('analyzer-status');
    const block = document.getElementById('analyzer-block');
    const save = document.getElementById('analyzer-save');
    const fileName = document.getElementById('file-name');
    // As gamma_tune: a reply's time limit, and the pause between sweeps in
    // which a new build may be typed.
    const REPLY_MS = 10000;
    const PAUSE_MS = 250;
    const AFTER_FAULT_MS = 1000;
    // The family's USB serial ports take any rate; this is the usual one.
    const BAUD = 115200;
    const answers = [];  // the worker answers in the order it was asked
    let session = null;

    if (!('serial' in navigator)) {
      read.setAttribute('aria-disabled', 'true');
      status.textContent = 'This browser has no Web Serial (desktop Chromium has it): save the ' +
          'analyzer\'s sweep as a file and choose it above, or run gamma_tune ' +
          '--measured-analyzer on a computer.';
    }

    function ask(s, message) {
      new Promise((resolve) => {
        answers.push(resolve);
        worker.postMessage({ kind: 'analyzer', ...message });
      }).then((answer) => take(s, answer));
    }

    function sweep(s) {
      const { answers: fields, settings } = requestTexts();
      ask(s, { call: 'sweep', answers: fields, settings });
    }

    function later(s, what, ms) {
      clearTimeout(s.next);
      s.next = setTimeout(() => {
        if (s === session) what();
      }, ms);
    }

    function take(s, answer) {
      if (s !== session) return;
      if (answer.state === 'busy') {
        if (answer.write.length === 0) return;
        s.writer.write(Uint8Array.from(answer.write)).catch(() => lost(s));
        // The reply's time runs from its request.
        clearTimeout(s.timer);
        const generation = ++s.generation;
        s.timer = setTimeout(() => {
          if (s.generation === generation) ask(s, { call: 'timeout' });
        }, REPLY_MS);
        return;
      }
      clearTimeout(s.timer);
      ++s.generation;
      if (s.lost) {
        finish(s, answer.state === 'failed' ? answer.message : s.device + ' went away.');
        return;
      }
      if (answer.state === 'identified') {
        s.identity = answer.message;
        status.textContent = 'Reading ' + s.identity + ' on ' + s.device + '.';
        sweep(s);
      } else if (answer.state === 'swept') {
        ++s.sweeps;
        block.textContent = answer.block.replace(/\n$/, '');
        block.hidden = answer.block === '';
        status.textContent = answer.message !== '' ? answer.message
                                                   : 'Reading ' + s.identity + ' on ' + s.device +
                                                     ': ' + s.sweeps + (s.sweeps === 1 ? ' sweep' : ' sweeps') + ' taken.';
        fileName.textContent = 'Read from ' + s.device + ': sweep ' + s.sweeps;
        if (save.href.startsWith('blob:')) URL.revokeObjectURL(save.href);
        save.href = URL.createObjectURL(new Blob([answer.record], { type: 'text/plain' }));
        save.download = 'sweep-' + s.sweeps + '.s1p';
        save.hidden = false;
        update();
        later(s, () => sweep(s), PAUSE_MS);
      } else if (answer.state === 'waiting') {
        status.textContent = answer.message;
        later(s, () => sweep(s), AFTER_FAULT_MS);
      } else if (answer.state === 'failed') {
        // A message, and the next sweep, the device made sure of again.
        status.textContent = answer.message;
        later(s, () => ask(s, { call: 'identify' }), AFTER_FAULT_MS);
      }
    }

    function lost(s) {
      if (s !== session || s.lost) return;
      s.lost = true;
      ask(s, { call: 'lost' });
    }

    async function pump(s) {
      try {
        for (;;) {
          const { value, done } = await s.reader.read();
          if (done) break;
          if (value !== undefined && value.length > 0) ask(s, { call: 'receive', bytes: value });
        }
      } catch {
        // The port failed: the device went away.
      }
      lost(s);
    }

    async function finish(s, text) {
      if (s !== session) return;
      session = null;
      clearTimeout(s.timer);
      clearTimeout(s.next);
      status.textContent = text;
      read.hidden = false;
      stopButton.hidden = true;
      worker.postMessage({ kind: 'analyzer', call: 'stop' });
      answers.push(() => {});
      try {
        await s.reader.cancel();
      } catch {
        // Gone already.
      }
      try {
        s.reader.releaseLock();
        s.writer.releaseLock();
        await s.port.close();
      } catch {
        // Closed already.
      }
      read.focus();
    }

    const hex = (n) => n.toString(16).padStart(4, '0');

    read.addEventListener('click', async () => {
      if (!('serial' in navigator) || session !== null) return;
      let port;
      try {
        port = await navigator.serial.requestPort();
      } catch {
        status.textContent = 'No port was chosen.';
        return;
      }
      try {
        await port.open({ baudRate: BAUD });
      } catch (failure) {
        status.textContent = 'The port could not be opened (is another program using it?): ' +
            failure.message;
        return;
      }
      const info = port.getInfo();
      const device = info.usbVendorId === undefined
        ? 'the serial port' : 'USB ' + hex(info.usbVendorId) + ':' + hex(info.usbProductId);
      const s = { port, device, reader: port.readable.getReader(),
                  writer: port.writable.getWriter(), timer: 0, next: 0, generation: 0,
                  lost: false, identity: '', sweeps: 0 };
      session = s;
      read.hidden = true;
      stopButton.hidden = false;
      stopButton.focus();
      status.textContent = 'Asking ' + device + ' what it is.';
      pump(s);
      const protocol = document.getElementById('analyzer-protocol').value;
      ask(s, { call: 'start', device, protocol });
    });
    stopButton.addEventListener('click', () => {
      if (session !== null) {
        finish(session, 'Stopped after ' + session.sweeps +
               (session.sweeps === 1 ? ' sweep' : ' sweeps') + '; the last is the file.');
      }
    });

    return { answered: (answer) => answers.shift()(answer) };
  }

  // NEC-2: gamma_nec.js (nec2c, its worker and the page's side of them) is
  // loaded when NEC-2 is first asked for, and the page is never held up by
  // a run: the worker does the work and reports each run as it ends.
  //
  // An answer of NEC-2 stands while the inputs it was given are the page's;
  // when one changes it is marked out of date, with a button to run it
  // again, and never silently replaced or left as if current.
  function startNec(requestTexts, keepInAddress, showResults) {
    const necForm = document.getElementById('nec-form');
    const progress = document.getElementById('nec-progress');
    const necReport = document.getElementById('nec-report');
    const necDesign = document.getElementById('nec-design');
    const stale = document.getElementById('nec-stale');
    const again = document.getElementById('nec-again');
    const stop = document.getElementById('nec-stop');
    const asks = ['nec-bare', 'nec-verify', 'nec-refine', 'nec-tower', 'nec-tower-refine']
        .map((id) => document.getElementById(id));
    const NEC_FIELDS = ['EL', 'H', 'tag', 'nec-base'];
    // What an element's NEC-2 analysis reads beside the design (R and X it
    // does not: NEC-2 gives the element's impedance).
    const ELEMENT_SETTINGS = ['match', 'sC', 'climit', 'balun', 'unit', 'L', 'C', 'P', 'EL', 'H',
                              'tag'];
    const TOWER_ASKS = ['tower', 'tower-refine'];
    let baseDeck = { name: '', text: '' };
    let deckRead = 0;  // counts the decks read, so that a new deck is a change
    let loading = null;
    let running = false;
    // The answer shown: what was asked, the inputs it depends on, and for
    // the tower the page's analysis it gave, for an element its design.
    let answered = null;

    function inputsOf(what) {
      const { answers, settings } = requestTexts();
      if (TOWER_ASKS.includes(what)) return answers + '\n' + settings;
      const lines = answers.split('\n').filter((_, i) => i !== 1 && i !== 2);
      const kept = settings.split('\n').filter((line) =>
        ELEMENT_SETTINGS.includes(line.slice(0, line.indexOf('='))));
      return lines.concat(kept, ['deck ' + deckRead]).join('\n');
    }

    const current = () => answered !== null && inputsOf(answered.what) === answered.inputs;

    // Marks the answer shown out of date when an input it used has changed.
    function inputsChanged() {
      const outOfDate = answered !== null && !running && !current();
      const was = document.body.dataset.necStale === 'true';
      stale.hidden = !outOfDate;
      document.getElementById('nec-results').classList.toggle('stale', outOfDate);
      document.body.dataset.necStale = outOfDate ? 'true' : 'false';
      if (was !== outOfDate) showResults();
    }

    function necPart() {
      if (loading === null) {
        loading = new Promise((resolve, reject) => {
          const script = element('script', undefined, { src: 'gamma_nec.js' });
          script.onload = () => (self.gammaNec ? resolve(self.gammaNec) : reject(new Error()));
          script.onerror = () => reject(new Error());
          document.head.append(script);
        });
      }
      return loading;
    }

    // While NEC-2 runs its asks say so without being disabled, so that the
    // focus stays on the one pressed; a press then asks nothing.
    function setRunning(on) {
      running = on;
      for (const button of asks.concat([again])) button.setAttribute('aria-disabled', String(on));
      stop.disabled = !on;
      document.body.dataset.nec = on ? 'running' : 'done';
      inputsChanged();
    }

    function show(answer, what, inputs) {
      if (answer.kind === 'stopped') {
        progress.textContent = 'Stopped: NEC-2 was asked nothing more, and the answer before ' +
            'stays as it was.';
        return;
      }
      if (answer.kind !== 'analysis' && answer.kind !== 'page') {
        progress.textContent = 'NEC-2 failed in this browser: ' + answer.message;
        return;
      }
      const result = JSON.parse(answer.json);
      if (answer.kind === 'page') {
        // The tower: the page's own analysis, with NEC-2's base impedance
        // and its check of the shunt feed.
        answered = result.match === null ? null : { what, inputs, tower: result, design: null };
        showResults();
        necReport.hidden = true;
        necDesign.hidden = true;
        progress.textContent = result.match === null
            ? result.message
            : 'NEC-2: ' + result.match.rows.filter((row) => row.length === 2 && row[0] !== '')
                .map(([label, value]) => label + ' ' + value).join('; ') + '.';
        return;
      }
      NEC_FIELDS.forEach((id) => setError(id, result.problems[id] ?? ''));
      progress.textContent = result.summary;
      necReport.textContent = result.text;
      necReport.hidden = result.text === '';
      markScrolling();
      answered = result.design === null ? null : { what, inputs, tower: null, design: result.design };
      showNecDesign(result);
      showResults();
    }

    // Which build NEC-2 checked and what it was designed on, when that is
    // not the build shown above: R and X typed are not NEC-2's element.
    function showNecDesign(result) {
      const design = result.design;
      necDesign.hidden = design === null;
      if (design === null) return;
      const typed = input('r').value.trim() !== '' || input('x').value.trim() !== '';
      const notes = [design.summary.replace(/ A (gamma|T) match .*$/, '') + ' NEC-2 checks ' +
                     'the build designed on it: ' + design.build + '.'];
      if (typed) {
        notes.push('The R and X typed above are not NEC-2\'s element: the analysis above is of ' +
                   'them, and its build is not the one NEC-2 checks.');
      }
      fillList(necDesign, notes.concat(result.warnings.map((text) => 'Warning: ' + text)));
    }

    async function ask(what) {
      const { answers, settings } = requestTexts();
      const inputs = inputsOf(what);
      const starter = document.activeElement;
      keepInAddress();
      setRunning(true);
      progress.textContent = 'Loading NEC-2.';
      let nec;
      try {
        nec = await necPart();
      } catch {
        progress.textContent = 'NEC-2 is not part of this copy of the page (gamma_nec.js is ' +
            'missing); gamma_tune --nec-verify and --nec-refine do the same on a computer.';
        setRunning(false);
        return;
      }
      progress.textContent = 'NEC-2 is running.';
      const onProgress = (done, most) => {
        progress.textContent = `NEC-2 run ${done} of at most ${most}.`;
      };
      // The tower is its own element: the page's analysis runs in the
      // worker, NEC-2 giving its base, its check and, when asked, its strap
      // and capacitor.
      const tower = { tower: '\ntcheck=yes', 'tower-refine': '\ntcheck=yes\ntrefine=yes' };
      const answer = what in tower
        ? await nec.analysePage(['analysis', answers, settings + tower[what]], onProgress)
        : await nec.analyse([answers, settings + '\nnec=' + what, baseDeck.name, baseDeck.text],
                            onProgress);
      show(answer, what, inputs);
      setRunning(false);
      // The focus goes back to the control that started the run when the
      // run took it (Stop, or a button hidden meanwhile).
      if (starter instanceof HTMLElement &&
          (document.activeElement === null || document.activeElement === document.body ||
           document.activeElement === stop)) {
        starter.focus();
      }
    }

    function useDeck(file) {
      const name = document.getElementById('nec-base-name');
      const clear = document.getElementById('nec-base-clear');
      if (file === undefined) {
        baseDeck = { name: '', text: '' };
        ++deckRead;
        name.textContent = '';
        clear.hidden = true;
        input('nec-base').value = '';
        inputsChanged();
        return;
      }
      if (file.size > MAX_FILE_BYTES) {
        setError('nec-base', file.name + ' is larger than ' + MAX_FILE_BYTES / (1024 * 1024) +
                 ' MB: not a NEC-2 deck of an antenna. The deck before it is kept.');
        return;
      }
      file.text().then((text) => {
        baseDeck = { name: file.name, text };
        ++deckRead;
        name.textContent = 'Read: ' + file.name;
        clear.hidden = false;
        setError('nec-base', '');
        inputsChanged();
      }, (failure) => setError('nec-base', 'The deck could not be read: ' + failure));
    }

    necForm.addEventListener('submit', (event) => {
      event.preventDefault();
      if (!running) ask(event.submitter?.value ?? 'verify');
    });
    necForm.addEventListener('change', (event) => {
      if (event.target.id !== 'nec-base') {
        keepInAddress();
        inputsChanged();
      }
    });
    again.addEventListener('click', () => {
      if (!running && answered !== null) ask(answered.what);
    });
    stop.addEventListener('click', () => {
      if (self.gammaNec) self.gammaNec.stop();
    });
    input('nec-base').addEventListener('change', () => useDeck(input('nec-base').files[0]));
    document.getElementById('nec-base-clear').addEventListener('click', () => {
      useDeck(undefined);
      input('nec-base').focus();
    });
    takeDroppedFiles('nec-drop-zone', useDeck);

    return {
      inputsChanged,
      // The tower's analysis from NEC-2 while it is current, else null.
      towerAnalysis: () => (current() && answered.tower !== null ? answered.tower : null),
      // The design on NEC-2's element while it is current and R and X are
      // left to it, else null.
      elementDesign: () => (current() && answered.design !== null &&
                            input('r').value.trim() === '' && input('x').value.trim() === ''
                            ? answered.design : null),
    };
  }

  // The units and the dielectrics the analysis knows, in its own order;
  // "another, by its permittivity" stays last.
  function fillChoices(choices) {
    input('unit').replaceChildren(...choices.units.map(
        (unit) => element('option', unit.name, { value: unit.symbol })));
    const none = input('cable').querySelector('option[value=""]');
    input('cable').replaceChildren(none, ...choices.cables.map(
        (cable) => element('option', cable, { value: cable })));
    const custom = input('diel').querySelector('option[value="custom"]');
    input('diel').replaceChildren(...choices.dielectrics.map(
        (material) => element('option', material.name + ' (er ' + material.permittivity + ')',
                              { value: material.name })), custom);
  }

  // What the reader said of the file's lines, beside the file field.
  function showFileWarnings(answer) {
    const list = document.getElementById('file-warnings');
    const warnings = answer === null ? [] : answer.warnings;
    fillList(list, warnings.map((text) => 'Warning: ' + text));
    list.hidden = warnings.length === 0;
  }

  try {
    const worker = startWorker();
    worker.onerror = (failure) => {
      summary.textContent = 'The calculator could not start in this browser: ' + failure.message;
    };
    start(worker);
  } catch (failure) {
    summary.textContent = 'The calculator could not start in this browser: ' + failure;
  }
})();

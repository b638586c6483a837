// The page's behaviour: reads the seven answers, asks the module for the
// design, shows the console's report lines, and keeps the answers in the
// address so that a design can be bookmarked and shared.
'use strict';

(function () {
  // The answers in the order the dialog asks them; each id is also the
  // answer's key in the address.
  const FIELDS = ['f', 'r', 'x', 'z', 'D', 'd', 'S'];
  const REFUSED_SPACING = 'S must be greater than D/2 + d/2';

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
    for (const id of FIELDS) {
      if (params.has(id)) input(id).value = params.get(id);
    }
  }

  function writeAddress() {
    const params = new URLSearchParams();
    for (const id of FIELDS) {
      if (input(id).value !== '') params.set(id, input(id).value);
    }
    const hash = '#' + params.toString();
    if (location.hash !== hash) history.replaceState(null, '', hash);
  }

  function showReport(text) {
    report.textContent = text.replace(/\r\n/g, '\n').replace(/\n$/, '');
    report.hidden = text === '';
  }

  function render(design) {
    FIELDS.forEach((id, i) => setError(id, answerProblem(design.answers[i], input(id).value)));
    bound.textContent = design.bound === null
        ? 'must be greater than (D/2 + d/2)'
        : 'Gamma rod spacing ( > ' + design.bound + ')';
    share.hidden = !design.complete;
    document.body.dataset.outcome = design.kind ?? (design.complete ? 'none' : 'incomplete');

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

  function start(module) {
    function design(answers) {
      const text = answers.join('\n');
      const size = module.lengthBytesUTF8(text) + 1;
      const pointer = module._malloc(size);
      module.stringToUTF8(text, pointer, size);
      try {
        return JSON.parse(module.UTF8ToString(module._gm_design(pointer)));
      } finally {
        module._free(pointer);
      }
    }

    function update() {
      render(design(FIELDS.map((id) => input(id).value)));
      writeAddress();
    }

    form.addEventListener('submit', (event) => {
      event.preventDefault();
      update();
    });
    form.addEventListener('change', update);
    window.addEventListener('hashchange', () => {
      readAddress();
      update();
    });
    readAddress();
    update();
    document.body.dataset.ready = 'true';
  }

  createGammaMatch().then(start, (failure) => {
    summary.textContent = 'The calculator could not start in this browser: ' + failure;
  });
})();

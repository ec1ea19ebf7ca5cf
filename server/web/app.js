// The dashboard: asks for the secret once per browser tab, then reads every line once a second
// (the next read only after the previous one has finished) and offers the lines' actions.

import { ApiError, lineAction, readLines } from './api.js';
import { LineCard } from './cards.js';
import { language, t, translateTree } from './i18n.js';

const POLL_MS = 1000;
const SECRET_KEY = 'vantorel.secret';

const $ = id => document.getElementById(id);
const cards = new Map();
// Bumped on every sign-in and sign-out, so that replies meant for an earlier one are dropped.
let session = 0;
let secret = null;

function showBanner(text) {
  $('banner').textContent = text;
  $('banner').hidden = !text;
  $('lines').classList.toggle('stale', Boolean(text));
}

function showSignIn(error) {
  ++session;
  secret = null;
  sessionStorage.removeItem(SECRET_KEY);
  cards.clear();
  $('lines').replaceChildren();
  for (const id of ['lines', 'empty', 'sign-out', 'banner'])
    $(id).hidden = true;
  $('summary').textContent = '';
  $('sign-in-error').textContent = error;
  $('sign-in-error').hidden = !error;
  $('sign-in').hidden = false;
  $('secret').value = '';
  $('secret').focus();
}

function startSession(key) {
  secret = key;
  sessionStorage.setItem(SECRET_KEY, key);
  $('sign-in').hidden = true;
  $('lines').hidden = false;
  $('sign-out').hidden = false;
  poll(++session);
}

function describe(error) {
  return error.status === 0 ? t('connectionLost') : t('serverError', { status: error.status, reason: error.message });
}

async function poll(current) {
  let records = null;
  let failure = null;
  try {
    records = await readLines(secret);
  } catch (error) {
    failure = error instanceof ApiError ? error : new ApiError(200, error.message);
  }
  if (current !== session)
    return;
  if (failure?.status === 401) {
    showSignIn(t('wrongSecret'));
    return;
  }
  showBanner(failure ? describe(failure) : '');
  if (records)
    render(records);
  setTimeout(() => poll(current), POLL_MS);
}

// Cards stay in place between reads, so that a focused button or an open confirmation survives.
function render(records) {
  const container = $('lines');
  records.forEach((record, index) => {
    let card = cards.get(record.line);
    if (!card) {
      card = new LineCard($('card-template'), runAction);
      cards.set(record.line, card);
    }
    card.update(record);
    if (container.children[index] !== card.element)
      container.insertBefore(card.element, container.children[index] || null);
  });
  const present = new Set(records.map(record => record.line));
  for (const [line, card] of cards) {
    if (!present.has(line)) {
      card.element.remove();
      cards.delete(line);
    }
  }
  $('empty').hidden = records.length > 0;
  const connected = records.filter(record => record.state === 'CONNECTED').length;
  const time = new Date().toLocaleTimeString(language);
  $('summary').textContent = t('summary', { lines: records.length, connected, time });
}

async function runAction(line, action) {
  const current = session;
  try {
    await lineAction(secret, line, action);
    return { ok: true, text: t(`done_${action}`) };
  } catch (error) {
    if (error.status === 401 && current === session)
      showSignIn(t('wrongSecret'));
    if (error.status === 404)
      return { ok: false, text: t('noSuchLine', { line }) };
    return { ok: false, text: t('actionFailed', { reason: error.message }) };
  }
}

document.documentElement.lang = language;
translateTree(document);
$('sign-in').addEventListener('submit', event => {
  event.preventDefault();
  startSession($('secret').value);
});
$('sign-out').addEventListener('click', () => showSignIn(''));
const stored = sessionStorage.getItem(SECRET_KEY);
if (stored === null)
  showSignIn('');
else
  startSession(stored);

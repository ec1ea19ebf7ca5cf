// One line's card: state, key and statistics, and the line's two actions behind a confirmation.

import { t, translateTree } from './i18n.js';

// [text, record member the value element is named after, whether it only means something while
// a publisher is on the line, how the value reads]
const STATS = [
  ['decodedFps', 'decode_fps', true, r => r.decode_fps],
  ['sourceFps', 'source_fps', false, r => (r.source_fps > 0 ? r.source_fps : t('auto'))],
  ['bitrate', 'bitrate', true, r => `${r.bitrate} kbit/s`],
  ['drops', 'in_drops', true, r => r.in_drops],
  ['audioBuffer', 'in_buffer_ams', true, r => `${r.in_buffer_ams} ms`],
  ['videoBuffer', 'in_buffer_vms', true, r => `${r.in_buffer_vms} ms`],
  ['decoder', 'decoder_type', true, r => r.decoder_type],
  ['picture', 'frame_size', true, r => (r.frame_width > 0 && r.frame_height > 0 ? `${r.frame_width}×${r.frame_height}` : '')],
];
const NONE = '—';

const STATE_CLASSES = { CONNECTED: 'connected', WAIT: 'wait' };

export class LineCard {
  // runAction(line, action) resolves to { ok, text } for the card's note.
  constructor(template, runAction) {
    this.runAction = runAction;
    this.element = template.content.firstElementChild.cloneNode(true);
    translateTree(this.element);
    this.part = selector => this.element.querySelector(selector);
    this.values = new Map();
    for (const [text, field] of STATS) {
      const label = document.createElement('dt');
      label.textContent = t(text);
      const value = document.createElement('dd');
      value.dataset.field = field;
      const stat = document.createElement('div');
      stat.className = 'stat';
      stat.append(label, value);
      this.part('.stats').append(stat);
      this.values.set(field, value);
    }
    this.buttons = [...this.element.querySelectorAll('[data-action]')];
    for (const button of this.buttons)
      button.addEventListener('click', () => this.ask(button.dataset.action));
    this.part('[data-confirm]').addEventListener('click', () => this.run());
    this.part('[data-cancel]').addEventListener('click', () => this.closeConfirm());
    this.pending = null;
    this.busy = false;
  }

  get connected() {
    return this.record.state === 'CONNECTED';
  }

  update(record) {
    this.record = record;
    const { line, state } = record;
    this.element.dataset.line = line;
    this.element.dataset.state = state;
    this.element.classList.toggle('idle', !this.connected);
    this.part('.title').textContent = t('line', { line });
    const badge = this.part('.badge');
    badge.textContent = state;
    badge.className = `badge ${STATE_CLASSES[state] || 'off'}`;
    this.part('.key').textContent = record.stream_key;
    for (const [, field, live, read] of STATS)
      this.values.get(field).textContent = live && !this.connected ? NONE : String(read(record)) || NONE;
    const options = [t('delay', { start: record.start_buffer, max: record.max_buffer })];
    if (record.ignore_audio)
      options.push(t('audioIgnored'));
    if (record.record)
      options.push(t('recording'));
    this.part('.options').textContent = options.join(' · ');
    if (!this.connected)
      this.closeConfirm();
    this.enableButtons();
  }

  enableButtons() {
    for (const button of this.buttons)
      button.disabled = !this.connected || this.busy || this.pending !== null;
  }

  ask(action) {
    this.pending = action;
    this.part('.question').textContent = t(`confirm_${action}`, { line: this.record.line });
    this.part('.confirm').hidden = false;
    this.enableButtons();
    this.part('[data-confirm]').focus();
  }

  closeConfirm() {
    this.pending = null;
    this.part('.confirm').hidden = true;
    this.enableButtons();
  }

  async run() {
    const action = this.pending;
    this.closeConfirm();
    this.busy = true;
    this.enableButtons();
    this.showNote({ ok: true, text: '' });
    try {
      this.showNote(await this.runAction(this.record.line, action));
    } finally {
      this.busy = false;
      this.enableButtons();
    }
  }

  showNote({ ok, text }) {
    const note = this.part('.note');
    note.textContent = text;
    note.classList.toggle('error', !ok);
  }
}

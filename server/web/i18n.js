// The dashboard's texts. German when the browser asks for it, as the desktop program offers both.

const TEXTS = {
  en: {
    subtitle: 'Remote control',
    changeSecret: 'Change secret',
    signInTitle: 'Sign in',
    signInHint: 'Enter the secret key set in Vantorel\'s remote control settings. Leave it empty when none is set.',
    secretLabel: 'Secret key',
    signIn: 'Open dashboard',
    wrongSecret: 'Wrong secret key — the server refused the request.',
    connectionLost: 'Connection lost, retrying…',
    serverError: 'The server answered {status} ({reason}), retrying…',
    summary: '{lines} lines · {connected} connected · updated {time}',
    noLines: 'The server has no lines.',
    line: 'Line {line}',
    streamKey: 'Stream key',
    decodedFps: 'Decoded fps',
    sourceFps: 'Source fps',
    auto: 'auto',
    bitrate: 'Bit rate',
    audioBuffer: 'Audio buffer',
    videoBuffer: 'Video buffer',
    drops: 'Drops',
    decoder: 'Decoder',
    picture: 'Picture',
    delay: 'delay {start}–{max} ms',
    audioIgnored: 'audio ignored',
    recording: 'recording',
    disconnect: 'Disconnect',
    resetBuffer: 'Reset buffer',
    yes: 'Yes',
    cancel: 'Cancel',
    confirm_disconnect: 'Disconnect the publisher of line {line}?',
    confirm_resetbuffer: 'Reset the buffers of line {line}?',
    done_disconnect: 'Publisher disconnected.',
    done_resetbuffer: 'Buffers reset.',
    noSuchLine: 'The server has no line {line}.',
    actionFailed: 'Not done: {reason}',
  },
  de: {
    subtitle: 'Fernsteuerung',
    changeSecret: 'Schlüssel ändern',
    signInTitle: 'Anmelden',
    signInHint: 'Geben Sie den geheimen Schlüssel aus Vantorels Fernsteuerungs-Einstellungen ein. Ist keiner gesetzt, bleibt das Feld leer.',
    secretLabel: 'Geheimer Schlüssel',
    signIn: 'Dashboard öffnen',
    wrongSecret: 'Falscher geheimer Schlüssel – der Server hat die Anfrage abgelehnt.',
    connectionLost: 'Verbindung verloren, neuer Versuch…',
    serverError: 'Der Server antwortete {status} ({reason}), neuer Versuch…',
    summary: '{lines} Leitungen · {connected} verbunden · Stand {time}',
    noLines: 'Der Server hat keine Leitungen.',
    line: 'Leitung {line}',
    streamKey: 'Stream-Schlüssel',
    decodedFps: 'Dekodierte fps',
    sourceFps: 'Quell-fps',
    auto: 'auto',
    bitrate: 'Bitrate',
    audioBuffer: 'Audiopuffer',
    videoBuffer: 'Videopuffer',
    drops: 'Verluste',
    decoder: 'Decoder',
    picture: 'Bild',
    delay: 'Verzögerung {start}–{max} ms',
    audioIgnored: 'ohne Audio',
    recording: 'Aufnahme',
    disconnect: 'Trennen',
    resetBuffer: 'Puffer leeren',
    yes: 'Ja',
    cancel: 'Abbrechen',
    confirm_disconnect: 'Den Sender von Leitung {line} trennen?',
    confirm_resetbuffer: 'Die Puffer von Leitung {line} leeren?',
    done_disconnect: 'Sender getrennt.',
    done_resetbuffer: 'Puffer geleert.',
    noSuchLine: 'Der Server hat keine Leitung {line}.',
    actionFailed: 'Nicht ausgeführt: {reason}',
  },
};

export const language = (navigator.language || '').toLowerCase().startsWith('de') ? 'de' : 'en';

export function t(key, values = {}) {
  return TEXTS[language][key].replace(/\{(\w+)\}/g, (_, name) => String(values[name]));
}

// Fills every element that names its text in data-text.
export function translateTree(root) {
  for (const element of root.querySelectorAll('[data-text]'))
    element.textContent = t(element.dataset.text);
}

// The server's API. Every request but hello is signed: tick is a number that never falls, sign
// the lowercase MD5 hex of "tick:secret" (the md5 global comes from vendor/md5.min.js).

const TIMEOUT_MS = 8000;

let lastTick = 0;

function signature(secret) {
  lastTick = Math.max(lastTick, Date.now());
  return new URLSearchParams({ tick: String(lastTick), sign: window.md5(`${lastTick}:${secret}`) });
}

// status 0: the server could not be reached at all.
export class ApiError extends Error {
  constructor(status, reason) {
    super(reason);
    this.status = status;
  }
}

async function request(path, options = {}) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), TIMEOUT_MS);
  try {
    const response = await fetch(path, { ...options, cache: 'no-store', signal: controller.signal });
    const text = await response.text();
    if (!response.ok)
      throw new ApiError(response.status, text.trim() || response.statusText);
    return text;
  } catch (error) {
    throw error instanceof ApiError ? error : new ApiError(0, error.message);
  } finally {
    clearTimeout(timer);
  }
}

// One record per line, in line order. The reply comes as text/plain.
export async function readLines(secret) {
  return JSON.parse(await request(`api/v1/read?${signature(secret)}`));
}

// action: "disconnect" or "resetbuffer".
export async function lineAction(secret, line, action) {
  await request(`api/v1/line/${line}/${action}`, { method: 'POST', body: signature(secret) });
}

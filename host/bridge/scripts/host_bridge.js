// Installs the host's bridge object, window.tarvelHost, on the host's own pages before their own
// scripts run: command calls, event listening, a fetch over the host's HTTP client, the link script
// and, when configured, the desktop analytics sender. Foreign pages get none of it.
(function () {
  'use strict';
  const config = /*@CONFIG@*/null;
  if (!config || window.location.origin !== config.origin || 'tarvelHost' in window) return;

  /*@QWEBCHANNEL@*/

  const pending = new Map();
  const listeners = new Map();
  const waiting = [];
  let nextCall = 1;
  let hostObject = null;

  function connectChannel() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      setTimeout(connectChannel, 10);
      return;
    }
    new QWebChannel(qt.webChannelTransport, (channel) => {
      hostObject = channel.objects.bridge;
      hostObject.answered.connect((id, ok, resultJson) => {
        const call = pending.get(id);
        if (!call) return;
        pending.delete(id);
        const result = JSON.parse(resultJson);
        if (ok) call.resolve(result);
        else call.reject(result);
      });
      hostObject.hostEvent.connect((event, payloadJson) => {
        const payload = JSON.parse(payloadJson);
        for (const [id, listener] of listeners) {
          if (listener.event !== event) continue;
          try {
            listener.handler({ event, id, payload });
          } catch (error) {
            console.error('[host] event handler failed:', error);
          }
        }
      });
      for (const call of waiting.splice(0)) hostObject.invoke(call[0], call[1], call[2]);
    });
  }
  connectChannel();

  // Calls a host command; resolves with its JSON result, rejects with its error text.
  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      const id = nextCall++;
      pending.set(id, { resolve, reject });
      const payload = args === undefined ? {} : args;
      if (hostObject) hostObject.invoke(id, command, payload);
      else waiting.push([id, command, payload]);
    });
  }

  // Subscribes to a host event; resolves with a function that ends the subscription.
  async function listen(event, handler) {
    const id = await invoke('plugin:event|listen', { event });
    listeners.set(id, { event, handler });
    return () => {
      listeners.delete(id);
      return invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => {});
    };
  }

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 32768)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
    return btoa(text);
  }

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function bodyBytes(body, headers) {
    if (body === undefined || body === null) return null;
    if (typeof body === 'string') return new TextEncoder().encode(body);
    if (body instanceof ArrayBuffer) return new Uint8Array(body);
    if (ArrayBuffer.isView(body)) return new Uint8Array(body.buffer, body.byteOffset, body.byteLength);
    // Blob, FormData, URLSearchParams: the browser's own serialisation, with its content type.
    const wrapped = new Response(body);
    const type = wrapped.headers.get('content-type');
    if (type && !headers.has('content-type')) headers.set('content-type', type);
    return new Uint8Array(await wrapped.arrayBuffer());
  }

  const nullBodyStatuses = new Set([101, 103, 204, 205, 304]);

  // The browser's fetch contract, carried out by the host's HTTP client within its scope.
  async function hostFetch(input, init) {
    const options = init || {};
    const request = input instanceof Request ? input : null;
    const url = new URL(request ? request.url : String(input), window.location.href).href;
    const method = (options.method || (request && request.method) || 'GET').toUpperCase();
    const headers = new Headers(options.headers || (request ? request.headers : undefined));
    const signal = options.signal || (request ? request.signal : undefined);
    if (signal && signal.aborted) throw 'Request cancelled';
    let body = options.body;
    if (body === undefined && request && method !== 'GET' && method !== 'HEAD')
      body = await request.arrayBuffer();
    const bytes = await bodyBytes(body, headers);
    const rid = await invoke('plugin:http|fetch', {
      method,
      url,
      headers: Array.from(headers.entries()),
      body: bytes ? toBase64(bytes) : null,
    });
    if (signal && signal.aborted) {
      await invoke('plugin:http|fetch_cancel', { rid }).catch(() => {});
      throw 'Request cancelled';
    }
    const onAbort = () => invoke('plugin:http|fetch_cancel', { rid }).catch(() => {});
    if (signal) signal.addEventListener('abort', onAbort, { once: true });
    let head;
    try {
      head = await invoke('plugin:http|fetch_send', { rid });
    } finally {
      if (signal) signal.removeEventListener('abort', onAbort);
    }
    const noBody = nullBodyStatuses.has(head.status) || method === 'HEAD';
    const stream = noBody
      ? null
      : new ReadableStream({
          async pull(controller) {
            const chunk = await invoke('plugin:http|fetch_read_body', { rid });
            if (chunk.data) controller.enqueue(fromBase64(chunk.data));
            if (chunk.done) controller.close();
          },
          cancel() {
            return invoke('plugin:http|fetch_cancel_body', { rid }).catch(() => {});
          },
        });
    if (noBody) invoke('plugin:resources|close', { rid }).catch(() => {});
    const inRange = head.status >= 200 && head.status <= 599;
    const response = new Response(stream, {
      status: inRange ? head.status : 200,
      statusText: head.statusText,
      headers: head.headers,
    });
    Object.defineProperty(response, 'url', { value: head.url });
    if (!inRange) Object.defineProperty(response, 'status', { value: head.status });
    return response;
  }

  // The web view (Chromium 102 in Qt WebEngine 6.4) refuses fetch() on the host's own scheme, while
  // XMLHttpRequest reads it. The page's fetch of its own files (version check, models, catalogues)
  // therefore goes through XMLHttpRequest; every other address keeps the browser's fetch.
  const browserFetch = window.fetch.bind(window);
  function parseHeaders(text) {
    const headers = new Headers();
    for (const line of text.trim().split(/[\r\n]+/)) {
      const colon = line.indexOf(':');
      if (colon > 0) headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
    }
    return headers;
  }
  function ownFetch(input, init) {
    const request = input instanceof Request ? input : null;
    let url;
    try {
      url = new URL(request ? request.url : String(input), window.location.href);
    } catch (error) {
      return browserFetch(input, init);
    }
    const options = init || {};
    const method = (options.method || (request && request.method) || 'GET').toUpperCase();
    if (url.origin !== config.origin || (method !== 'GET' && method !== 'HEAD'))
      return browserFetch(input, init);
    const signal = options.signal || (request ? request.signal : undefined);
    return new Promise((resolve, reject) => {
      if (signal && signal.aborted) {
        reject(new DOMException('The user aborted a request.', 'AbortError'));
        return;
      }
      const xhr = new XMLHttpRequest();
      xhr.open(method, url.href);
      xhr.responseType = 'arraybuffer';
      const onAbort = () => xhr.abort();
      if (signal) signal.addEventListener('abort', onAbort, { once: true });
      xhr.onload = () => {
        if (signal) signal.removeEventListener('abort', onAbort);
        const status = xhr.status || 200;
        const response = new Response(method === 'HEAD' ? null : xhr.response, {
          status,
          statusText: xhr.statusText || 'OK',
          headers: parseHeaders(xhr.getAllResponseHeaders()),
        });
        Object.defineProperty(response, 'url', { value: url.href });
        resolve(response);
      };
      xhr.onerror = () => reject(new TypeError('Failed to fetch'));
      xhr.onabort = () => reject(new DOMException('The user aborted a request.', 'AbortError'));
      xhr.send();
    });
  }
  if (window.location.protocol !== 'http:' && window.location.protocol !== 'https:') window.fetch = ownFetch;

  const host = {
    label: config.label,
    settings: Object.freeze(config.settings),
    invoke,
    listen,
    fetch: hostFetch,
  };

  // Host link script: anchors that would open a new window, or that the user opens with Ctrl or
  // Shift, go to the system browser or mail program instead of the web view.
  const outsideSchemes = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find((node) => node && node.tagName && node.tagName.toLowerCase() === 'a');
    if (!anchor) return;
    let target = anchor.getAttribute('target');
    if (target === null) {
      const base = document.querySelector('base[target]');
      target = base ? base.getAttribute('target') : null;
    }
    const raw = anchor.href && typeof anchor.href === 'object' ? anchor.href.baseVal : anchor.href;
    if (!raw || !(target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let address;
    try {
      address = new URL(raw, document.baseURI);
    } catch (error) {
      return;
    }
    if (!outsideSchemes.has(address.protocol)) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: address.href }).catch((error) =>
      console.error('[host] open outside:', error));
  });

  // Desktop analytics: the object the analytics service's own script would install in a browser
  // page, sending through the host's HTTP client. Every failure is ignored.
  if (config.analytics) {
    let currentPath = '/';
    let userId = null;
    const send = (fields) => {
      const body = {
        site_id: config.analytics.siteId,
        hostname: config.analytics.hostname,
        pathname: currentPath,
        querystring: '',
        screenWidth: window.screen.width,
        screenHeight: window.screen.height,
        language: navigator.language,
        page_title: document.title,
        referrer: '',
        tag: 'desktop',
      };
      if (userId !== null) body.user_id = userId;
      Object.assign(body, fields);
      hostFetch(config.analytics.trackUrl, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'User-Agent': navigator.userAgent },
        body: JSON.stringify(body),
      }).catch(() => {});
    };
    const rybbit = {
      pageview(path) {
        if (typeof path === 'string' && path.startsWith('/')) currentPath = path;
        send({ type: 'pageview' });
      },
      event(name, properties) {
        send({ type: 'custom_event', event_name: String(name), properties: JSON.stringify(properties || {}) });
      },
      identify(id) {
        userId = String(id);
      },
      clearUserId() {
        userId = null;
      },
    };
    window.rybbit = rybbit;
    host.analytics = rybbit;
  }

  Object.defineProperty(window, 'tarvelHost', {
    value: Object.freeze(host),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();

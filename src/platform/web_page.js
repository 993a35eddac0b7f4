// SPDX-License-Identifier: GPL-3.0-or-later
// The page's half of the web backend (web_backend.cpp): the canvas, the
// keys, the tone, the title, the waits, and the game's files kept in the
// browser's storage. The game runs on the page's own thread; every wait and
// every due poll of the search comes here and may hand the page control
// back (Asyncify), which is when keys arrive and the canvas is painted.

mergeInto(LibraryManager.library, {
  $WebPage: {
    canvas: null, // the picture the player sees
    frame: null, // the game's frame, one canvas pixel per frame pixel
    frameContext: null,
    image: null,
    enlarged: null, // the frame enlarged by whole factors
    frames: 0,
    wake: null, // ends the sleep in progress early
    yielded: null, // continues the game after a yield
    channel: null,
    audio: null,
    tone: null,
    keyBuffer: 0,

    // Runs the game on as soon as the page has handled what is waiting,
    // without the few milliseconds a chain of timers would add each time.
    // (Node, which runs the benchmark, has its own way, and a message port
    // would keep it from ending.)
    later: function(next) {
      if (typeof setImmediate == 'function') {
        setImmediate(next);
        return;
      }
      if (typeof MessageChannel == 'undefined') {
        setTimeout(next, 0);
        return;
      }
      if (!WebPage.channel) {
        WebPage.channel = new MessageChannel();
        WebPage.channel.port1.onmessage = function() {
          var run = WebPage.yielded;
          WebPage.yielded = null;
          if (run) run();
        };
      }
      WebPage.yielded = next;
      WebPage.channel.port2.postMessage(0);
    },

    wakeGame: function() {
      if (WebPage.wake) WebPage.wake();
    },

    // Whole-factor enlargement pixel by pixel, then a smooth shrink into the
    // largest 4:3 rectangle of the picture's box: crisp at any size.
    draw: function() {
      var canvas = WebPage.canvas, frame = WebPage.frame;
      if (!canvas || !frame || WebPage.frames == 0) return;
      var box = canvas.parentElement.getBoundingClientRect();
      var ratio = window.devicePixelRatio || 1;
      var layout = Module['_WebPictureLayout'](Math.floor(box.width * ratio),
                                               Math.floor(box.height * ratio),
                                               frame.width, frame.height) >> 2;
      var x = HEAP32[layout], y = HEAP32[layout + 1];
      var width = HEAP32[layout + 2], height = HEAP32[layout + 3];
      var enlargedWidth = frame.width * HEAP32[layout + 4];
      var enlargedHeight = frame.height * HEAP32[layout + 5];
      if (width <= 0 || height <= 0) return;
      if (canvas.width != width || canvas.height != height) {
        canvas.width = width;
        canvas.height = height;
      }
      canvas.style.width = width / ratio + 'px';
      canvas.style.height = height / ratio + 'px';
      canvas.style.left = x / ratio + 'px';
      canvas.style.top = y / ratio + 'px';
      var context = canvas.getContext('2d');
      if (enlargedWidth == width && enlargedHeight == height) {
        context.imageSmoothingEnabled = false;
        context.drawImage(frame, 0, 0, width, height);
        return;
      }
      var enlarged = WebPage.enlarged;
      if (!enlarged) enlarged = WebPage.enlarged = document.createElement('canvas');
      if (enlarged.width != enlargedWidth || enlarged.height != enlargedHeight) {
        enlarged.width = enlargedWidth;
        enlarged.height = enlargedHeight;
      }
      var enlargedContext = enlarged.getContext('2d');
      enlargedContext.imageSmoothingEnabled = false;
      enlargedContext.drawImage(frame, 0, 0, enlargedWidth, enlargedHeight);
      context.imageSmoothingEnabled = true;
      context.imageSmoothingQuality = 'low';
      context.drawImage(enlarged, 0, 0, width, height);
    },

    toggleFullscreen: function() {
      var box = WebPage.canvas.parentElement;
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else if (box.requestFullscreen) {
        box.requestFullscreen().catch(function() {});
      }
      WebPage.canvas.focus();
    },

    // The tone needs an audio context, which a page may only start from a
    // key press or a click.
    startAudio: function() {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        if (!WebPage.audio) WebPage.audio = new Context();
        if (WebPage.audio.state == 'suspended') WebPage.audio.resume();
      } catch (e) {
        WebPage.audio = null;
      }
    },

    onKeyDown: function(event) {
      WebPage.startAudio();
      var modifiers = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.metaKey ? 4 : 0);
      stringToUTF8(event.key, WebPage.keyBuffer, 64);
      var meaning = Module['_WebKeyDown'](modifiers);
      if (meaning == 0) return;
      event.preventDefault();
      if (meaning == 2) {
        if (!event.repeat) WebPage.toggleFullscreen();
        return;
      }
      WebPage.wakeGame();
    },

    // A closed tab or a page left is a closed window: the game saves.
    onPageHide: function() {
      Module['_WebRequestQuit']();
      WebPage.wakeGame();
    },
  },

  web_page_open__deps: ['$WebPage'],
  web_page_open: function() {
    WebPage.keyBuffer = Module['_WebKeyBuffer']();
    if (typeof document == 'undefined') return;
    var canvas = document.getElementById('screen');
    if (!canvas) return;
    WebPage.canvas = canvas;
    WebPage.frame = document.getElementById('frame') || document.createElement('canvas');
    canvas.addEventListener('keydown', WebPage.onKeyDown);
    canvas.addEventListener('mousedown', function() {
      WebPage.startAudio();
      canvas.focus();
    });
    window.addEventListener('resize', WebPage.draw);
    document.addEventListener('fullscreenchange', WebPage.draw);
    window.addEventListener('pagehide', WebPage.onPageHide);
    var button = document.getElementById('fullscreen');
    if (button) button.addEventListener('click', WebPage.toggleFullscreen);
    canvas.focus();
  },

  web_set_title: function(title) {
    if (typeof document != 'undefined') document.title = UTF8ToString(title);
  },

  web_show_frame__deps: ['$WebPage'],
  web_show_frame: function(pixels, width, height) {
    var frame = WebPage.frame;
    if (!frame) return;
    if (!WebPage.image || frame.width != width || frame.height != height) {
      frame.width = width;
      frame.height = height;
      WebPage.frameContext = frame.getContext('2d');
      WebPage.image = WebPage.frameContext.createImageData(width, height);
    }
    WebPage.image.data.set(HEAPU8.subarray(pixels, pixels + width * height * 4));
    WebPage.frameContext.putImageData(WebPage.image, 0, 0);
    WebPage.frames++;
    frame.dataset.frames = WebPage.frames;
    WebPage.draw();
  },

  // The page shows how many frames and keys the game has taken (on the
  // frame's canvas, for whoever watches the page, tests included).
  web_key_taken__deps: ['$WebPage'],
  web_key_taken: function() {
    if (!WebPage.frame) return;
    WebPage.frame.dataset.keys = Number(WebPage.frame.dataset.keys || 0) + 1;
  },

  web_show_notice: function(text) {
    if (typeof document == 'undefined') return;
    var notice = document.getElementById('notice');
    if (!notice) return;
    notice.textContent = UTF8ToString(text);
    notice.hidden = false;
  },

  // Sleeps until the time is up or something happens on the page (a key,
  // the page left); 0 only lets the page handle what is waiting.
  web_sleep__deps: ['$WebPage'],
  web_sleep: function(milliseconds) {
    Asyncify.handleSleep(function(wakeUp) {
      var timer = null;
      var finished = false;
      var finish = function() {
        if (finished) return;
        finished = true;
        if (timer !== null) clearTimeout(timer);
        WebPage.wake = null;
        wakeUp();
      };
      WebPage.wake = finish;
      if (milliseconds > 0) {
        timer = setTimeout(finish, milliseconds);
      } else {
        WebPage.later(finish);
      }
    });
  },

  web_tone__deps: ['$WebPage'],
  web_tone: function(frequency, seconds) {
    var audio = WebPage.audio;
    if (!audio || audio.state != 'running') return;
    if (WebPage.tone) {
      try {
        WebPage.tone.stop();
      } catch (e) {
      }
    }
    var oscillator = audio.createOscillator();
    var gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = frequency;
    gain.gain.value = 0.1;
    oscillator.connect(gain);
    gain.connect(audio.destination);
    oscillator.start();
    oscillator.stop(audio.currentTime + seconds);
    WebPage.tone = oscillator;
  },

  web_seconds_since_midnight: function() {
    var now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() +
           now.getMilliseconds() / 1000;
  },

  web_local_date: function(month, day, year) {
    var now = new Date();
    HEAP32[month >> 2] = now.getMonth() + 1;
    HEAP32[day >> 2] = now.getDate();
    HEAP32[year >> 2] = now.getFullYear();
  },

  // The game's files live in a directory of the in-memory file system; each
  // file the game writes is copied whole into IndexedDB at once, and the
  // next visit copies them all back before the game starts. The opening
  // book comes with the page and is fetched each time.
  $WebStore: {
    db: null,
    directory: '',

    // 0, or the kind of failure: 1 storage full, 2 storage refused, 3 other,
    // 4 the game already open in another tab of this browser.
    failureOf: function(error) {
      if (!error) return 3;
      if (error.name == 'QuotaExceededError') return 1;
      if (error.name == 'SecurityError' || error.name == 'NotAllowedError' ||
          error.name == 'InvalidStateError')
        return 2;
      return 3;
    },

    open: function(done) {
      if (typeof indexedDB == 'undefined' || !indexedDB) return done(2);
      var request;
      try {
        request = indexedDB.open('morvelin', 1);
      } catch (error) {
        return done(WebStore.failureOf(error));
      }
      request.onupgradeneeded = function() {
        request.result.createObjectStore('files');
      };
      request.onerror = function(event) {
        event.preventDefault();
        done(WebStore.failureOf(request.error));
      };
      request.onblocked = function() {
        done(2);
      };
      request.onsuccess = function() {
        var db = request.result;
        var transaction;
        try {
          transaction = db.transaction('files', 'readonly');
        } catch (error) {
          return done(WebStore.failureOf(error));
        }
        var store = transaction.objectStore('files');
        var names = store.getAllKeys();
        var contents = store.getAll();
        transaction.oncomplete = function() {
          for (var i = 0; i < names.result.length; ++i) {
            FS.writeFile(WebStore.directory + '/' + names.result[i], contents.result[i]);
          }
          WebStore.db = db;
          done(0);
        };
        transaction.onabort = function() {
          done(WebStore.failureOf(transaction.error));
        };
      };
    },

    // One tab at a time plays from the storage, as one copy of the game
    // from a directory: the page holds the lock for as long as it is open.
    lock: function(done) {
      if (typeof navigator == 'undefined' || !navigator.locks) return done(0);
      navigator.locks
          .request('morvelin', {ifAvailable: true},
                   function(lock) {
                     if (!lock) {
                       done(4);
                       return null;
                     }
                     done(0);
                     return new Promise(function() {});
                   })
          .catch(function() {
            done(0);
          });
    },

    fetchBook: function(done) {
      if (typeof fetch != 'function' || typeof document == 'undefined') return done();
      fetch('avaukset.rnd')
          .then(function(response) {
            if (!response.ok) throw new Error(response.statusText);
            return response.arrayBuffer();
          })
          .then(function(bytes) {
            FS.writeFile(WebStore.directory + '/avaukset.rnd', new Uint8Array(bytes));
            done();
          })
          .catch(function() {
            done();
          });
    },
  },

  // Makes the directory, fills it from the browser's storage and puts the
  // book in; 0, or the failure (see failureOf) that leaves the game without
  // storage (or, for 4, without a game to play here).
  web_open_storage__deps: ['$WebStore'],
  web_open_storage: function(directory) {
    WebStore.directory = UTF8ToString(directory);
    return Asyncify.handleSleep(function(wakeUp) {
      try {
        FS.mkdir(WebStore.directory);
      } catch (error) {
      }
      WebStore.lock(function(locked) {
        if (locked) return wakeUp(locked);
        WebStore.open(function(failure) {
          WebStore.fetchBook(function() {
            wakeUp(failure);
          });
        });
      });
    });
  },

  // Copies a file of the directory, or its absence, into the storage and
  // waits until the browser has it; 0 or the failure.
  web_keep_file__deps: ['$WebStore'],
  web_keep_file: function(path) {
    var name = UTF8ToString(path);
    return Asyncify.handleSleep(function(wakeUp) {
      var db = WebStore.db;
      if (!db || name == 'avaukset.rnd') return wakeUp(0);
      var contents = null;
      var full = WebStore.directory + '/' + name;
      if (FS.analyzePath(full).exists) contents = FS.readFile(full);
      var transaction;
      try {
        transaction = db.transaction('files', 'readwrite', {durability: 'strict'});
        var store = transaction.objectStore('files');
        if (contents)
          store.put(contents, name);
        else
          store.delete(name);
      } catch (error) {
        return wakeUp(WebStore.failureOf(error));
      }
      transaction.oncomplete = function() {
        wakeUp(0);
      };
      transaction.onerror = function(event) {
        event.preventDefault();
      };
      transaction.onabort = function() {
        wakeUp(WebStore.failureOf(transaction.error));
      };
    });
  },
});

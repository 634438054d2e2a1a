# SPDX-FileCopyrightText: Selvoran contributors
# SPDX-License-Identifier: GPL-3.0-or-later

"""The real program on a screen of its own, against a loopback rates server. Standard library only.

Shared by scripts/screenshot, tests/app/check-x11-window and bench/app/run-startup (and the small
fixture-server and xwd2png tools):
  - FixtureServer answers every GET with one file on 127.0.0.1 and an ephemeral port, and notes
    when each request came; as a proxy it also takes CONNECT and answers the https request inside
    the tunnel with a certificate from a TestAuthority made for the run;
  - Lab owns a temporary folder, an Xvfb screen (display number through -displayfd, the screen
    optionally kept in a memory-mapped XWD file through -fbdir), a D-Bus session bus when asked,
    the fixture server and the processes started on that screen, and stops them all in reverse
    order when it is left;
  - program_env gives the program the screen and the server as its only proxy (for http and https)
    and the test authority as its trust store (SSL_CERT_FILE): the program's request for its
    initial URL lands on the server whatever the URL's host, so nothing reaches the internet; and
    cache and data folders of its own (XDG_CACHE_HOME, XDG_DATA_HOME: the old cache files and the
    store of kept bulletins), so the user's kept bulletins are never touched;
  - XwdImage reads pixels of an XWD file, live while Xvfb draws into it; write_png saves rows;
  - focus_window_under_pointer and press_keys give the window the keyboard and type a key or a
    chord on the screen through XTEST; keyboard_focus_window tells whether a window still has it.

A script outside scripts/ imports it after putting that folder on sys.path.
"""
import atexit
import contextlib
import ctypes
import http.server
import mmap
import os
import select
import shutil
import signal
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCREEN_W, SCREEN_H = 1024, 768
WINDOW_W, WINDOW_H = 641, 347  # the window's fixed client size
PROXY_VARIABLES = ("http_proxy", "https_proxy", "all_proxy", "no_proxy")
# A cache folder that cannot exist ("/dev/null" is no folder): the program keeps no bulletin there
# and finds none.
NO_CACHE_HOME = "/dev/null/no-cache"


def wait_until(predicate, timeout, interval=0.05):
    """Polls predicate until it holds; returns time.monotonic_ns() of that moment, or None when
    timeout seconds passed first."""
    deadline = time.monotonic() + timeout
    while True:
        if predicate():
            return time.monotonic_ns()
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


class TestAuthority:
    """A certificate authority made with openssl for one run, in folder, and a certificate it
    issued to the bank's web server and 127.0.0.1: ca_file is what a client must trust;
    cert_file and key_file are what the server presents."""

    HOSTS = "DNS:www.tcmb.gov.tr,DNS:localhost,IP:127.0.0.1"

    def __init__(self, folder):
        self.ca_file = os.path.join(folder, "test-ca.pem")
        self.cert_file = os.path.join(folder, "server.pem")
        self.key_file = os.path.join(folder, "server.key")
        ca_key = os.path.join(folder, "test-ca.key")
        request = os.path.join(folder, "server.csr")
        extensions = os.path.join(folder, "server.ext")
        with open(extensions, "w") as f:
            f.write(f"subjectAltName={self.HOSTS}\nbasicConstraints=CA:FALSE\n"
                    "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n")
        ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        for argv in (
            ["openssl", "req", "-x509", *ec, "-keyout", ca_key, "-out", self.ca_file, "-days", "2",
             "-subj", "/CN=Selvoran test authority"],
            ["openssl", "req", *ec, "-keyout", self.key_file, "-out", request, "-subj", "/CN=www.tcmb.gov.tr"],
            ["openssl", "x509", "-req", "-in", request, "-CA", self.ca_file, "-CAkey", ca_key,
             "-CAcreateserial", "-out", self.cert_file, "-days", "2", "-extfile", extensions],
        ):
            subprocess.run(argv, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)


class FixtureServer:
    """Answers every HTTP GET with the bytes of one file, from a thread of this process. With an
    authority it is also an https proxy: a CONNECT is taken, and the request inside the tunnel is
    answered over TLS with the authority's server certificate.

    requests holds (time.monotonic_ns(), target) per request, in arrival order (a tunnelled one as
    "https://HOST/PATH"); with log_path each request also appends "NS TARGET" to that file. With
    later_body, only the first request gets the file; every later one gets later_body. With
    answer, a function of the request's path (without the host), a request for which it returns
    (status, body) gets that instead."""

    def __init__(self, body_path, log_path=None, authority=None, later_body=None, answer=None):
        with open(body_path, "rb") as f:
            first_body = f.read()
        self.requests = []
        requests = self.requests
        tls = None
        if authority:
            tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            tls.load_cert_chain(authority.cert_file, authority.key_file)

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            # The head and the body go out in two writes: without this the body waits for the
            # client's delayed acknowledgement of the head (40 ms on Linux), a stall that web
            # servers, which send without delay, do not have.
            disable_nagle_algorithm = True

            def do_GET(self):
                at = time.monotonic_ns()
                target = self.path
                if isinstance(self.connection, ssl.SSLSocket):
                    target = f"https://{self.headers.get('Host', '')}{self.path}"
                requests.append((at, target))
                if log_path:
                    with open(log_path, "a") as log:
                        log.write(f"{at} {target}\n")
                body = first_body if later_body is None or len(requests) == 1 else later_body
                status = 200
                path = self.path
                if "://" in path:  # a proxied request names the whole URL
                    path = "/" + path.split("://", 1)[1].partition("/")[2]
                special = answer(path) if answer else None
                if special:
                    status, body = special
                self.send_response(status)
                self.send_header("Content-Type", "text/xml; charset=UTF-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_CONNECT(self):
                if not tls:
                    self.send_error(405)
                    return
                self.send_response(200, "Connection established")
                self.end_headers()
                self.wfile.flush()
                try:
                    inner = tls.wrap_socket(self.connection, server_side=True)
                except (ssl.SSLError, OSError):
                    self.close_connection = True
                    return
                # The tunnel's requests, over TLS, by a handler of their own on the same socket.
                Handler(inner, self.client_address, self.server)
                self.close_connection = True

            def log_message(self, *_):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}"
        self.thread = None

    def start(self):
        """Serves from a daemon thread until close()."""
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        return self

    def serve_forever(self):
        self.server.serve_forever()

    def close(self):
        if self.thread:
            self.server.shutdown()
            self.thread.join()
        self.server.server_close()


class XwdImage:
    """Pixels of an X window dump in ZPixmap format, 32 bits per pixel, 8-bit channels: the file
    Xvfb -fbdir keeps its screen in. The file is memory-mapped, so a screen Xvfb is drawing reads
    as it is now."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.map = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        fields = struct.unpack(">25I", self.map[:100])
        header_size, _version, pixmap_format, _depth, self.width, self.height = fields[:6]
        byte_order, bits_per_pixel, self.stride = fields[7], fields[11], fields[12]
        masks = fields[14:17]
        ncolors = fields[19]
        if pixmap_format != 2 or bits_per_pixel != 32:
            raise ValueError(f"only 32-bit ZPixmap dumps are handled (format {pixmap_format}, {bits_per_pixel} bpp)")
        if any(mask not in (0xFF, 0xFF00, 0xFF0000, 0xFF000000) for mask in masks):
            raise ValueError(f"only 8-bit channels are handled (masks {', '.join(hex(m) for m in masks)})")
        self.offset = header_size + 12 * ncolors
        # Where red, green and blue sit among a pixel's four bytes.
        shifts = [(mask.bit_length() - 8) // 8 for mask in masks]
        self.channels = shifts if byte_order == 0 else [3 - s for s in shifts]

    def close(self):
        self.map.close()

    def rgb(self, x, y):
        at = self.offset + y * self.stride + 4 * x
        r, g, b = self.channels
        return self.map[at + r], self.map[at + g], self.map[at + b]

    def rows(self, x=0, y=0, width=None, height=None):
        """The rectangle's rows as RGB bytes, clipped to the image."""
        x, y = max(0, x), max(0, y)
        width = min(self.width - x if width is None else width, self.width - x)
        height = min(self.height - y if height is None else height, self.height - y)
        r, g, b = self.channels
        rows = []
        for line in range(y, y + height):
            at = self.offset + line * self.stride + 4 * x
            pixels = self.map[at:at + 4 * width]
            row = bytearray(3 * width)
            row[0::3], row[1::3], row[2::3] = pixels[r::4], pixels[g::4], pixels[b::4]
            rows.append(bytes(row))
        return rows


def write_png(path, rows):
    """Saves rows of RGB bytes (all of one length) as an 8-bit RGB PNG."""
    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))

    width, height = (len(rows[0]) // 3 if rows else 0), len(rows)
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def program_env(proxy_url, display, ca_file=None, cache_home=NO_CACHE_HOME, data_home=None, **variables):
    """This process's environment for a program on display, with proxy_url as http_proxy and
    https_proxy and no other proxy variable in either case (no_proxy included), ca_file (when
    given) as the trust store through SSL_CERT_FILE, cache_home as XDG_CACHE_HOME (by default a
    folder that cannot exist: no old cache files are found), data_home as XDG_DATA_HOME (by
    default a new temporary folder, removed when this process ends: the program's store starts
    empty), plus variables."""
    if data_home is None:
        data_home = tempfile.mkdtemp(prefix="selvoran-data-")
        atexit.register(shutil.rmtree, data_home, True)
    env = {k: v for k, v in os.environ.items() if k.lower() not in PROXY_VARIABLES}
    env.pop("SSL_CERT_FILE", None)
    env.pop("SSL_CERT_DIR", None)
    env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", http_proxy=proxy_url, https_proxy=proxy_url,
               XDG_CACHE_HOME=cache_home, XDG_DATA_HOME=data_home)
    if ca_file:
        env["SSL_CERT_FILE"] = ca_file
    env.update(variables)
    return env


def focus_window_under_pointer(display):
    """Gives the keyboard focus to the top-level window under the pointer (the centre of the
    screen, where the window sits). Without a window manager nothing else does: the window never
    becomes active, and its window-wide shortcuts stay silent. Returns whether a window was there."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    window = ctypes.c_ulong
    x11.XQueryPointer.argtypes = [ctypes.c_void_p, window, ctypes.POINTER(window), ctypes.POINTER(window)] + \
        [ctypes.POINTER(ctypes.c_int)] * 4 + [ctypes.POINTER(ctypes.c_uint)]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, window, ctypes.c_int, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise OSError(f"cannot open display {display}")
    try:
        root, child = window(), window()
        ints = [ctypes.c_int() for _ in range(4)]
        mask = ctypes.c_uint()
        x11.XQueryPointer(connection, x11.XDefaultRootWindow(connection), ctypes.byref(root), ctypes.byref(child),
                          *[ctypes.byref(i) for i in ints], ctypes.byref(mask))
        if not child.value:
            return False
        x11.XSetInputFocus(connection, child, 1, 0)  # RevertToPointerRoot, CurrentTime
        x11.XFlush(connection)
        return True
    finally:
        x11.XCloseDisplay(connection)


def keyboard_focus_window(display):
    """The window that holds the display's keyboard focus; None when no window does (the focus is
    None or PointerRoot, as after the window that held it was closed)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise OSError(f"cannot open display {display}")
    try:
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        x11.XGetInputFocus(connection, ctypes.byref(focus), ctypes.byref(revert))
        return focus.value if focus.value > 1 else None  # 0 is None, 1 is PointerRoot
    finally:
        x11.XCloseDisplay(connection)


def press_keys(display, *keysyms):
    """Presses the keys (X keysyms) on display together, in order, and lets them go in reverse
    order, through the XTEST extension (libXtst): a chord such as Control_L, d. The key goes where
    the display's keyboard focus is."""
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise OSError(f"cannot open display {display}")
    try:
        codes = [x11.XKeysymToKeycode(connection, keysym) for keysym in keysyms]
        # One event at a time, as fingers would: a client that reads the modifiers' state from
        # the keyboard's state notifications sees each modifier down before the key it modifies.
        for code, down in [(c, 1) for c in codes] + [(c, 0) for c in reversed(codes)]:
            xtst.XTestFakeKeyEvent(connection, code, down, 0)
            x11.XFlush(connection)
            time.sleep(0.05)
    finally:
        x11.XCloseDisplay(connection)


def stop(process, grace=5):
    """Ends a process started here: SIGTERM, then SIGKILL after grace seconds."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Lab:
    """A temporary folder, and the Xvfb screen, fixture server and processes started through it.

    Used as a context manager: leaving it (by return, exception, SIGTERM or SIGINT) stops the
    processes in reverse order of their start, then the server, and removes the folder."""

    def __init__(self, name, quiet=True):
        self.name = name
        self.quiet = quiet  # Xvfb's error output goes to /dev/null
        self.tmp = None
        self.display = None
        self.screen_path = None
        self.server = None
        self.authority = None
        self._stack = contextlib.ExitStack()
        self._old_handlers = {}

    def __enter__(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            self._old_handlers[sig] = signal.signal(sig, self._on_signal)
        self.tmp = tempfile.mkdtemp(prefix=f"{self.name}.")
        self._stack.callback(shutil.rmtree, self.tmp, ignore_errors=True)
        return self

    def __exit__(self, *_):
        try:
            self._stack.close()
        finally:
            for sig, handler in self._old_handlers.items():
                signal.signal(sig, handler)
        return False

    @staticmethod
    def _on_signal(signum, _frame):
        sys.exit(128 + signum)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def fail(self, message, logs=()):
        """Prints "NAME: message" and the last lines of the named logs in the folder, then exits 1."""
        print(f"{self.name}: {message}", file=sys.stderr)
        for log, lines in logs:
            text = []
            with contextlib.suppress(OSError), open(self.path(log), errors="replace") as f:
                text = f.read().splitlines()
            if text:
                print(f"--- {log}:", file=sys.stderr)
                print("\n".join(text[-lines:]), file=sys.stderr)
        sys.exit(1)

    def serve(self, fixture, log=None, answer=None):
        """Starts a FixtureServer answering with the file fixture (or as answer says), for http and
        (through a test authority made in the folder) https; log names a file in the folder."""
        self.authority = TestAuthority(self.tmp)
        self.server = FixtureServer(fixture, log and self.path(log), self.authority, answer=answer).start()
        self._stack.callback(self.server.close)
        return self.server

    def start(self, argv, env=None, log=None, stdout=None, stderr=None, pass_fds=(), cwd=None):
        """Starts a process stopped on leaving, in the folder cwd (by default this process's); log
        names a file in the folder for its output."""
        if log:
            with open(self.path(log), "wb") as f:
                process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=f,
                                           stderr=subprocess.STDOUT, pass_fds=pass_fds, cwd=cwd)
        else:
            process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                                       pass_fds=pass_fds, cwd=cwd)
        self._stack.callback(stop, process)
        return process

    def xvfb(self, framebuffer=False, timeout=10):
        """Starts Xvfb on a free display with a SCREEN_W x SCREEN_H x 24 black screen and no
        pointer; with framebuffer, the screen is the XWD file screen_path. Returns ":N"."""
        read_fd, write_fd = os.pipe()
        # Xvfb writes the number and the newline separately, and dies if the pipe is gone in
        # between: the read end stays open as long as Xvfb runs.
        self._stack.callback(os.close, read_fd)
        argv = ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24",
                "-nolisten", "tcp", "-nocursor", "-br"]
        if framebuffer:
            argv += ["-fbdir", self.tmp]
            self.screen_path = self.path("Xvfb_screen0")
        try:
            self.start(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL if self.quiet else None,
                       pass_fds=(write_fd,))
        finally:
            os.close(write_fd)
        number = b""
        deadline = time.monotonic() + timeout
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_fd], [], [], left)[0]:
                self.fail("Xvfb did not start")
            chunk = os.read(read_fd, 64)
            if not chunk:
                self.fail("Xvfb did not start")
            number += chunk
        self.display = f":{number.decode().strip()}"
        return self.display

    def session_bus(self, timeout=10):
        """Starts a D-Bus session bus of the lab's own (dbus-daemon, its socket in the folder) and
        returns its address, for DBUS_SESSION_BUS_ADDRESS. A program given it meets a session bus
        as on a desktop, the same on every machine: never the desktop's own bus, and never one
        that libdbus would start for the screen (through dbus-launch, where dbus-x11 is
        installed)."""
        read_fd, write_fd = os.pipe()
        self._stack.callback(os.close, read_fd)
        argv = ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={write_fd}",
                f"--address=unix:dir={self.tmp}"]
        try:
            self.start(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_fd,))
        finally:
            os.close(write_fd)
        address = b""
        deadline = time.monotonic() + timeout
        while not address.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_fd], [], [], left)[0]:
                self.fail("dbus-daemon did not start")
            chunk = os.read(read_fd, 256)
            if not chunk:
                self.fail("dbus-daemon did not start")
            address += chunk
        return address.decode().strip()

    def screen(self):
        """The live screen of xvfb(framebuffer=True)."""
        image = XwdImage(self.screen_path)
        self._stack.callback(image.close)
        return image

    def program_env(self, **variables):
        """program_env for this lab's server, authority and screen, with the folder's "cache" and
        "data" as the program's cache and data folders (its store in data/Selvoran)."""
        variables.setdefault("cache_home", self.path("cache"))
        variables.setdefault("data_home", self.path("data"))
        return program_env(self.server.url, self.display, self.authority.ca_file, **variables)

    def wait_for_request(self, timeout):
        """Waits until the server has had a request; returns whether it has."""
        return wait_until(lambda: self.server.requests, timeout) is not None

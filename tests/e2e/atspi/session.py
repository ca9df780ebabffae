"""A private accessibility session for the AT-SPI tests: an Xvfb, a session
bus, and on demand the accessibility bus that at-spi-bus-launcher starts by
D-Bus activation and names on the root window, as a desktop session does.
The programs under test run in it with a script of the test's own."""

import os
import signal
import subprocess
import tempfile
import time

BREVION = os.environ["ATSPI_TEST_BREVION"]
PLENION = os.environ["ATSPI_TEST_PLENION"]
PATIENCE = 20.0  # seconds: long enough for a loaded machine


def eventually(condition, timeout=PATIENCE, interval=0.05):
    """Calls condition until it gives something true, and returns that; None past the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def _read_line(descriptor, what, timeout=PATIENCE):
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        if time.monotonic() >= deadline:
            raise RuntimeError(what + " did not start")
        chunk = os.read(descriptor, 256)
        if not chunk:
            raise RuntimeError(what + " ended before it started")
        data += chunk
    return data.decode().strip()


class Session:
    """Xvfb (with -noreset, so that clients coming and going keep the root's
    properties) and a session bus; start_accessibility_bus() starts the rest."""

    def __init__(self):
        self.directory = tempfile.mkdtemp(prefix="atspi-test.")
        self._processes = []
        read, write = os.pipe()
        self._start(["Xvfb", "-displayfd", str(write), "-noreset", "-nolisten", "tcp",
                     "-screen", "0", "1280x1024x24"], pass_fds=(write,))
        os.close(write)
        self.display = ":" + _read_line(read, "Xvfb")
        os.close(read)
        read, write = os.pipe()
        environment = self.environment()
        self._start(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write],
                    pass_fds=(write,), env=environment)
        os.close(write)
        self.session_bus = _read_line(read, "the session bus")
        os.close(read)
        self.accessibility_bus = None

    def _start(self, command, **options):
        options.setdefault("stdout", subprocess.DEVNULL)
        options.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(command, start_new_session=True, **options)
        self._processes.append(process)
        return process

    def environment(self, **extra):
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "DBUS_SESSION_BUS_ADDRESS")}
        environment["DISPLAY"] = getattr(self, "display", "")
        environment["HOME"] = self.directory
        environment["XDG_RUNTIME_DIR"] = self.directory
        environment["XDG_CACHE_HOME"] = os.path.join(self.directory, "cache")
        if getattr(self, "session_bus", None):
            environment["DBUS_SESSION_BUS_ADDRESS"] = self.session_bus
        environment.update(extra)
        return environment

    def root_property(self, name="AT_SPI_BUS"):
        result = subprocess.run(["xprop", "-root", name], env=self.environment(),
                                capture_output=True, text=True)
        if result.returncode != 0 or "not found" in result.stdout or "=" not in result.stdout:
            return None
        return result.stdout.split("=", 1)[1].strip().strip('"')

    def set_root_property(self, value, name="AT_SPI_BUS"):
        subprocess.run(["xprop", "-root", "-f", name, "8s", "-set", name, value],
                       env=self.environment(), check=True)

    def start_accessibility_bus(self):
        """Asks the session bus for org.a11y.Bus, whose activation starts the
        launcher; returns the address that it puts on the root window."""
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                        "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                       env=self.environment(), check=True, stdout=subprocess.DEVNULL)
        self.accessibility_bus = eventually(self.root_property)
        if not self.accessibility_bus:
            raise RuntimeError("the accessibility bus did not start")
        return self.accessibility_bus

    def run(self, program, script, wrapper=(), **environment):
        """Starts `program` (BREVION or PLENION) in a fresh directory holding `script`."""
        work = tempfile.mkdtemp(dir=self.directory)
        name = os.path.basename(program) + ".lua"
        with open(os.path.join(work, name), "w") as file:
            file.write(script)
        # libdbus aborts on a call that breaks its rules, instead of only saying so.
        environment.setdefault("DBUS_FATAL_WARNINGS", "1")
        return Program([*wrapper, program], work, self.environment(**environment))

    def close(self):
        for process in reversed(self._processes):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        # What the session bus started by activation lives in the bus's own
        # directory; the launcher and its daemon end with the session bus.
        subprocess.run(["rm", "-rf", self.directory])


class Program:
    def __init__(self, command, work, environment):
        self.work = work
        self._stderr = open(os.path.join(work, "stderr"), "w+")
        self.process = subprocess.Popen(command, cwd=work, env=environment, stdout=subprocess.DEVNULL,
                                        stderr=self._stderr, start_new_session=True)

    def wait(self, timeout=PATIENCE):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            return None

    def kill(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self._stderr.close()

    def standard_error(self):
        with open(os.path.join(self.work, "stderr")) as file:
            return file.read()


def top_level_named(session, title):
    """The X id of the viewable top-level window titled `title`, or None."""
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"],
                            env=session.environment(), capture_output=True, text=True)
    ids = result.stdout.split()
    return ids[0] if ids else None


def key(session, *keys):
    subprocess.run(["xdotool", "key", *keys], env=session.environment(), check=True)


def close_request(session, title):
    """The window manager's close of the window titled `title`: WM_DELETE_WINDOW."""
    subprocess.run([os.environ["ATSPI_TEST_CLOSE_WINDOW"], title], env=session.environment(), check=True)


REGISTRY = "org.a11y.atspi.Registry"
ROOT = "/org/a11y/atspi/accessible/root"


def bus_call(connection, name, path, interface, method, arguments=None, reply=None, timeout=PATIENCE):
    """A method call through Gio, with the reply unpacked; raises GLib.Error for an error reply."""
    from gi.repository import Gio, GLib
    result = connection.call_sync(name, path, interface, method, arguments,
                                  GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE,
                                  int(timeout * 1000), None)
    return result.unpack() if result is not None else None


def connect(address):
    from gi.repository import Gio
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def applications(connection, timeout=PATIENCE):
    """The desktop's applications as {name: bus name}, asked of the registry and of each application."""
    from gi.repository import GLib
    found = {}
    (children,) = bus_call(connection, REGISTRY, ROOT, "org.a11y.atspi.Accessible", "GetChildren", reply="(a(so))",
                           timeout=timeout)
    for bus_name, path in children:
        try:
            (name,) = bus_call(connection, bus_name, path, "org.freedesktop.DBus.Properties", "Get",
                               GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")), timeout=timeout)
        except GLib.Error:
            continue
        found[name] = bus_name
    return found

"""How the programs find the accessibility bus, and that no bus, a bus that
dies or stalls, or an address that is not a local socket never stops them."""

import os
import re
import socket
import subprocess
import threading
import unittest

import session as atspi_session
from session import eventually

WINDOW = "width = 320 height = 240 background = {r = 0, g = 128, b = 255}\n"
TITLE = "Lua plenion Example"


class Traced:
    """A program run under strace, which logs its connections, files opened and programs run."""

    def __init__(self, session, **environment):
        self.log = os.path.join(session.directory, "trace-%d" % id(self))
        self.program = session.run(atspi_session.PLENION, WINDOW,
                                   wrapper=("strace", "-f", "-qq", "-e", "trace=connect,openat,execve",
                                            "-o", self.log), **environment)

    def calls(self):
        with open(self.log) as file:
            return file.read()

    def connections(self):
        return re.findall(r'connect\(\d+, \{sa_family=AF_UNIX, sun_path=@?"([^"]*)"', self.calls())


class WithoutAScreenReader(unittest.TestCase):
    def setUp(self):
        self.session = atspi_session.Session()
        self.addCleanup(self.session.close)

    def show_and_close(self, traced):
        try:
            self.assertTrue(eventually(lambda: atspi_session.top_level_named(self.session, TITLE)),
                            traced.program.standard_error())
            atspi_session.close_request(self.session, TITLE)
            self.assertEqual(traced.program.wait(), 0)
        finally:
            traced.program.kill()

    def assert_only_x_connected(self, traced):
        connections = traced.connections()
        self.assertTrue(connections, "not even the X server was reached")
        self.assertTrue(all(path.startswith("/tmp/.X11-unix/") for path in connections), connections)
        self.assertNotIn("libdbus", traced.calls())

    def test_without_the_atom_nothing_connects_nor_loads(self):
        traced = Traced(self.session)
        self.show_and_close(traced)
        self.assertIsNone(self.session.root_property())
        self.assert_only_x_connected(traced)

    def test_an_address_that_is_not_a_local_socket_is_never_used(self):
        touched = os.path.join(self.session.directory, "touched")
        for address in ["unixexec:path=/bin/touch,argv1=" + touched, "tcp:host=127.0.0.1,port=9",
                        "unix:path=/x;unixexec:path=/bin/touch,argv1=" + touched, "autolaunch:"]:
            with self.subTest(address):
                self.session.set_root_property(address)
                traced = Traced(self.session)
                self.show_and_close(traced)
                self.assertFalse(os.path.exists(touched))
                self.assert_only_x_connected(traced)
                self.assertEqual(len(re.findall(r"execve\(", traced.calls())), 1)  # the program's own

    def test_a_screen_reader_started_later_finds_the_window(self):
        program = self.session.run(atspi_session.PLENION, WINDOW)
        try:
            self.assertTrue(eventually(lambda: atspi_session.top_level_named(self.session, TITLE)))
            # Root properties that come before AT_SPI_BUS exists are not it.
            self.session.set_root_property("1", name="SOME_OTHER_PROPERTY")
            address = self.session.start_accessibility_bus()
            bus = atspi_session.connect(address)
            self.assertTrue(eventually(lambda: "plenion" in atspi_session.applications(bus)),
                            program.standard_error())
        finally:
            program.kill()

    def test_a_bus_that_never_answers_is_left_behind(self):
        path = os.path.join(self.session.directory, "silent-bus")
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(path)
        listener.listen(4)
        accepted = []
        threading.Thread(target=lambda: accepted.append(listener.accept()), daemon=True).start()
        traced = Traced(self.session, AT_SPI_BUS_ADDRESS="unix:path=" + path)
        self.show_and_close(traced)
        self.assertIn(path, traced.connections())
        listener.close()


def environment_of(pid):
    try:
        with open("/proc/%s/environ" % pid) as file:
            return file.read()
    except OSError:  # gone meanwhile
        return ""


class WithAScreenReader(unittest.TestCase):
    def setUp(self):
        self.session = atspi_session.Session()
        self.addCleanup(self.session.close)
        self.address = self.session.start_accessibility_bus()
        self.bus = atspi_session.connect(self.address)

    def registered(self, name):
        return eventually(lambda: name in atspi_session.applications(self.bus))

    def test_no_at_bridge_turns_the_bridge_off(self):
        traced = Traced(self.session, NO_AT_BRIDGE="1")
        try:
            self.assertTrue(eventually(lambda: atspi_session.top_level_named(self.session, TITLE)))
            atspi_session.close_request(self.session, TITLE)
            self.assertEqual(traced.program.wait(), 0)
        finally:
            traced.program.kill()
        self.assertTrue(all(path.startswith("/tmp/.X11-unix/") for path in traced.connections()))

    def test_the_environments_address_goes_before_the_root_windows(self):
        atspi_session.applications(self.bus)  # the registry, started first: it reads the root's address too
        self.session.set_root_property("unix:path=" + os.path.join(self.session.directory, "no-bus-here"))
        program = self.session.run(atspi_session.PLENION, WINDOW, AT_SPI_BUS_ADDRESS=self.address)
        try:
            self.assertTrue(self.registered("plenion"), program.standard_error())
        finally:
            program.kill()

    def test_a_close_request_still_ends_the_program_once_the_bus_is_killed(self):
        program = self.session.run(atspi_session.PLENION, WINDOW)
        try:
            self.assertTrue(self.registered("plenion"), program.standard_error())
            daemon = subprocess.run(["pgrep", "-f", "dbus-daemon.*accessibility.conf"], capture_output=True,
                                    text=True).stdout.split()
            # Only this session's: its bus's socket lies in the session's directory.
            ours = [pid for pid in daemon if self.session.directory in environment_of(pid)]
            self.assertEqual(len(ours), 1, daemon)
            os.kill(int(ours[0]), 9)
            atspi_session.close_request(self.session, TITLE)
            self.assertEqual(program.wait(), 0)
            self.assertEqual(program.standard_error(), "")
        finally:
            program.kill()


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""A live client of the VI server over TCP, built on vimsg.py's encoder.

    viclient.py [--host H] --port P SCENARIO [ARG...]

Each scenario connects, talks and checks what the server answers; the exit
status is 0 when every check held, 1 otherwise (the reason on standard
output). Scenarios:

    hello       hello at level 5 and 4; a request before the hello
    direction   a server's message and an unknown one are dropped, the
                connection kept
    refused     the server closes without a hello
    two         two connections wait together, both are greeted
    open NAME   opens NAME (a VI in memory), reads its name, releases it
    method      a call is refused; "Bring To Front" runs
    call NAME   NAME (a, b in; sum, echo out) called twice, a mistyped call refused
    errorstop NAME
                NAME (the pane of call) called with a = 7 stops on that error:
                "Error Stop Notify" comes, "Reset Down Request" ends the
                call with "Reset Down Reply"
    resetdown NAME
                a call of NAME that does not end by itself is ended by
                "Reset Down Request"
    closed NAME a call of NAME that does not end by itself is left by closing
                the connection
    released NAME
                the reference of a call of NAME that does not end by itself
                is released: the call's end is answered all the same
    counter     opens Counter.vi, reads its Count, stops its run ("Abort
                VI"), runs it again ("Run VI") and sees the count move
    errors      Counter.vi's failing methods ("Set Control Value" on an
                indicator, an unknown control or another type; "Get Control
                Value" of an unknown control) answer 1 and the text "Error"
    closepanel PATH hold|release
                Counter.vi's running panel, the only window, is not closed
                ("Front Panel Window:Open" refused with 1032); with the VI
                file PATH opened and shown it is. With hold the program then
                says bye when it is ended (the caller ends it on "holding"
                being printed); with release Counter.vi's reference goes with
                the close, and Counter.vi leaves memory while the program
                goes on serving
    print NAME  prints the whole panel of NAME ("Print Panel To Printer")
    import NAME FILE
                imports the VI-strings file FILE (an absolute path) into
                NAME ("Import VI Strings"), once the program has opened it
    flood SECONDS
                for that long sends requests without pause (seven name
                requests to one method request), reading and dropping the
                replies; prints "flooding" once it has started
    stall SECONDS
                sends requests until the server stops taking them and never
                reads the replies; prints "stalled" then, and keeps the
                connection for that long
    load CLIENTS COUNT
                while one connection floods and one stalls, CLIENTS others
                each read the application's name COUNT times, one request
                after another: every answer must come, answer its own
                request and name the application as an answer before the
                flood did, while the flooder goes on being served; prints
                how long the answers took (for a look, not checked)
"""
import os
import select
import selectors
import socket
import struct
import sys
import time

# The checkout stays clean: no compiled copy of vimsg.py is written beside it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vimsg  # noqa: E402

# How long a reply may take before the server counts as hung: long enough
# for a sanitized program on a busy machine.
TIMEOUT = 60.0


class Failed(Exception):
    pass


def check(ok, what):
    if not ok:
        raise Failed(what)


class Conn:
    def __init__(self, host, port, rcvbuf=0):
        if rcvbuf:
            # Set before the connect, so that the window the server sees is small.
            self.s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
            self.s.settimeout(TIMEOUT)
            self.s.connect((host, port))
        else:
            self.s = socket.create_connection((host, port), timeout=TIMEOUT)
        self.buf = b""
        self.uid = 100

    def send(self, msg):
        self.s.sendall(msg)

    def read(self):
        """The next message (err, type, uid, data), or None at the end."""
        while True:
            m = self.take()
            if m is not None:
                return m
            try:
                chunk = self.s.recv(65536)
            except ConnectionResetError:
                chunk = b""
            if not chunk:
                return None
            self.buf += chunk

    def closed(self):
        """True when the server closed with nothing more sent."""
        return self.read() is None and not self.buf

    def hello(self, level=5):
        self.send(vimsg.message(0, vimsg.CLIENT_HELLO, level))
        return self.read()

    def request(self, msg):
        self.send(msg)
        reply = self.read()
        check(reply is not None, "no reply, the connection closed")
        return reply

    def next_uid(self):
        self.uid += 1
        return self.uid

    def take(self):
        """The next whole message already received, or None."""
        if len(self.buf) >= 16:
            err, mtype, uid, n = struct.unpack(">iiIi", self.buf[:16])
            if len(self.buf) >= 16 + n:
                data = self.buf[16:16 + n]
                self.buf = self.buf[16 + n:]
                return err, mtype, uid, data
        return None

    def app_name(self):
        uid = self.next_uid()
        err, mtype, ruid, data = self.request(name_request(uid))
        check(err == 0 and mtype == vimsg.APP_PROP_REPLY and ruid == uid, "property reply %r" % ((err, mtype, ruid),))
        body = vimsg.decode(vimsg.message(0, mtype, ruid, data))[3]
        return body[1][0][2][1]

    def open(self, name):
        uid = self.next_uid()
        err, mtype, ruid, data = self.request(vimsg.open_request(uid, 0, name=name, password=b""))
        check(mtype == vimsg.GET_VIREF_REPLY and ruid == uid, "open reply %r" % ((err, mtype, ruid),))
        check(err == 0, "open of %r failed with %d" % (name, err))
        ref, _reentrant = struct.unpack(">Ii", data)
        return ref

    def method(self, viref, selector, entries):
        uid = self.next_uid()
        err, mtype, ruid, data = self.request(
            vimsg.vector(vimsg.VI_METH_REQ, uid, entries, viref=viref, selector=selector))
        check(mtype == vimsg.VI_METH_REPLY and ruid == uid, "method reply %r" % ((err, mtype, ruid),))
        return err, data


def name_request(uid):
    """"Application:Name" asked for: answered in the server's network
    completions."""
    return vimsg.vector(vimsg.APP_PROP_REQ, uid, [(1, 0, (vimsg.TD_STRING, None))])


def no_method_request(uid):
    """An application method of a selector that names none: answered, with
    its error, from the program's event queue, where every method waits for
    the root loop."""
    return vimsg.vector(vimsg.APP_METH_REQ, uid, [], selector=1)


class Flooder:
    """A greeted connection that sends requests without pause, seven name
    requests to one method request, and reads and drops whatever comes back."""

    def __init__(self, host, port):
        c = Conn(host, port)
        check(c.hello()[0] == 0, "the flooder's hello")
        self.s = c.s
        self.s.setblocking(False)
        self.batch = memoryview(b"".join(no_method_request(i) if i % 8 == 7 else name_request(i) for i in range(4000)))
        self.off = 0
        self.sent = 0
        self.received = 0

    def pump(self):
        """Sends what the socket takes and drops what has come."""
        try:
            while True:
                n = self.s.send(self.batch[self.off:])
                self.sent += n
                self.off = (self.off + n) % len(self.batch)
        except BlockingIOError:
            pass
        try:
            while True:
                chunk = self.s.recv(1 << 20)
                check(chunk, "the server closed the flooder's connection")
                self.received += len(chunk)
        except BlockingIOError:
            pass


class Staller:
    """A greeted connection with a small receive buffer that sends name
    requests until the server stops taking them (or up to limit of them) and
    never reads a reply."""

    def __init__(self, host, port, limit=20000):
        c = Conn(host, port, rcvbuf=4096)
        check(c.hello()[0] == 0, "the staller's hello")
        self.s = c.s
        self.s.setblocking(False)
        self.requests = memoryview(b"".join(name_request(i) for i in range(limit)))
        self.sent = 0

    def fill(self):
        """Sends until nothing more has gone for 0.3 s; the requests sent."""
        while self.sent < len(self.requests):
            try:
                self.sent += self.s.send(self.requests[self.sent:])
            except BlockingIOError:
                if not select.select([], [self.s], [], 0.3)[1]:
                    break
        return self.sent // len(name_request(0))


def scenario_flood(host, port, args):
    end = time.time() + float(args[0])
    f = Flooder(host, port)
    f.pump()
    print("flooding", flush=True)
    sel = selectors.DefaultSelector()
    sel.register(f.s, selectors.EVENT_READ | selectors.EVENT_WRITE)
    while time.time() < end:
        sel.select(0.1)
        f.pump()
    print("flooded: %d bytes sent, %d received" % (f.sent, f.received))


def scenario_stall(host, port, args):
    end = time.time() + float(args[0])
    st = Staller(host, port)
    print("stalled after %d requests" % st.fill(), flush=True)
    time.sleep(max(0.0, end - time.time()))


class Reader:
    """A client that asks for the application's name count times, each
    request sent once the answer to the one before has come."""

    def __init__(self, host, port, count):
        self.c = Conn(host, port)
        check(self.c.hello()[0] == 0, "a reader's hello")
        self.c.s.setblocking(False)
        self.left = count
        self.names = set()
        self.times = []
        self.uid = 0
        self.asked = 0.0

    def ask(self):
        self.uid += 1
        self.asked = time.monotonic()
        self.c.s.sendall(name_request(self.uid))

    def readable(self):
        """Takes what has come; false once every answer has."""
        try:
            chunk = self.c.s.recv(65536)
        except BlockingIOError:
            return True
        check(chunk, "the server closed a reader's connection")
        self.c.buf += chunk
        while True:
            m = self.c.take()
            if m is None:
                return True
            err, mtype, uid, data = m
            check((err, mtype, uid) == (0, vimsg.APP_PROP_REPLY, self.uid), "a reader's answer %r" % ((err, mtype, uid),))
            body = vimsg.decode(vimsg.message(0, mtype, uid, data))[3]
            self.names.add(body[1][0][2][1])
            self.times.append(time.monotonic() - self.asked)
            self.left -= 1
            if self.left == 0:
                return False
            self.ask()


def scenario_load(host, port, args):
    clients, count = int(args[0]), int(args[1])
    name = Conn(host, port)
    check(name.hello()[0] == 0, "hello")
    expected = name.app_name()
    check(expected, "the application's name")
    name.s.close()
    f = Flooder(host, port)
    st = Staller(host, port)
    stalled = st.fill()
    readers = [Reader(host, port, count) for _ in range(clients)]
    sel = selectors.DefaultSelector()
    sel.register(f.s, selectors.EVENT_READ | selectors.EVENT_WRITE, f)
    for r in readers:
        sel.register(r.c.s, selectors.EVENT_READ, r)
        r.ask()
    waiting = set(readers)
    while waiting:
        for key, _mask in sel.select(0.1):
            r = key.data
            if r is f:
                f.pump()
            elif r in waiting and not r.readable():
                waiting.discard(r)
                sel.unregister(r.c.s)
        now = time.monotonic()
        for r in waiting:
            check(now - r.asked < TIMEOUT, "no answer within %g s" % TIMEOUT)
    # The flood went on while the readers were served, and was answered too.
    f.pump()
    check(f.received > 0, "the flooder was not answered while the readers were")
    for r in readers:
        check(r.names == {expected}, "a reader was told the names %r, not %r" % (sorted(r.names), expected))
    times = sorted(t for r in readers for t in r.times)
    print("load: %d readers x %d reads: median %.2f ms, longest %.2f ms; the staller's %d requests; "
          "the flooder sent %d bytes, read %d" % (clients, count, times[len(times) // 2] * 1000, times[-1] * 1000,
                                                stalled, f.sent, f.received))


def scenario_hello(host, port, _args):
    c = Conn(host, port)
    err, mtype, uid, data = c.hello(5)
    check((err, mtype, uid, data) == (0, vimsg.SERVER_HELLO, 5, b""), "hello at level 5")
    check(c.app_name(), "the application's name")
    c = Conn(host, port)
    reply = c.hello(4)
    check(reply == (1037, vimsg.SERVER_HELLO, 5, b"\x12Bad protocol level"), "hello at level 4: %r" % (reply,))
    check(c.closed(), "closed after the refused hello")
    c = Conn(host, port)
    c.send(vimsg.vector(vimsg.APP_PROP_REQ, 1, [(1, 0, (vimsg.TD_STRING, None))]))
    check(c.closed(), "a request before the hello closes")


def scenario_direction(host, port, _args):
    c = Conn(host, port)
    check(c.hello()[0] == 0, "hello")
    c.send(vimsg.message(0, vimsg.SERVER_BYE, 0))
    c.send(vimsg.message(0, 4321, 9, b"\xa5" * 2000))
    check(c.app_name(), "answered after the dropped messages")


def scenario_refused(host, port, _args):
    c = Conn(host, port)
    check(c.closed(), "closed without a hello")


def scenario_two(host, port, _args):
    a, b = Conn(host, port), Conn(host, port)
    check(a.hello()[:2] == (0, vimsg.SERVER_HELLO), "first hello")
    check(b.hello()[:2] == (0, vimsg.SERVER_HELLO), "second hello")


def scenario_open(host, port, args):
    name = args[0].encode()
    c = Conn(host, port)
    check(c.hello()[0] == 0, "hello")
    ref = c.open(name)
    uid = c.next_uid()
    err, mtype, ruid, data = c.request(
        vimsg.vector(vimsg.VI_PROP_REQ, uid, [(1, 500, (vimsg.TD_STRING, None))], viref=ref))
    check(err == 0 and mtype == vimsg.VI_PROP_REPLY, "VI property reply %r" % ((err, mtype),))
    body = vimsg.decode(vimsg.message(0, mtype, ruid, data))[3]
    check(body[1][0][2][1] == name, "the VI's name: %r" % (body[1][0][2][1],))
    c.send(vimsg.message(0, vimsg.RELEASE_REF, ref))
    # The reference is gone: a property request on it fails.
    err, mtype, _uid, _data = c.request(
        vimsg.vector(vimsg.VI_PROP_REQ, c.next_uid(), [(1, 500, (vimsg.TD_STRING, None))], viref=ref))
    check(err == 1026, "released reference answers %d" % err)
    c.send(vimsg.message(0, vimsg.CLIENT_BYE, 0))
    check(c.closed(), "closed after the bye")


def scenario_method(host, port, _args):
    c = Conn(host, port)
    check(c.hello()[0] == 0, "hello")
    err, mtype, _uid, _data = c.request(vimsg.call(vimsg.CALL_SEND, 9, [], ref=1))
    check(mtype == vimsg.CALL_RETURN and err == 1, "call of no reference refused: %r" % ((err, mtype),))
    uid = c.next_uid()
    err, mtype, ruid, _data = c.request(vimsg.vector(vimsg.APP_METH_REQ, uid, [], selector=2014))
    check((err, mtype, ruid) == (0, vimsg.APP_METH_REPLY, uid), "Bring To Front: %r" % ((err, mtype, ruid),))


def scenario_call(host, port, args):
    """Calls the VI named by the first argument, whose connector pane is a, b
    in, sum out and echo out (ten times a, in a's storage), as another
    program calls a VI of this one: open typed, then one call after another
    on the same reference, the outputs read from the reply."""
    name = args[0].encode()
    c = Conn(host, port)
    check(c.hello()[0] == 0, "hello")
    pane = vimsg.td_connpane([0, 0, 0x100, 0x500], [vimsg.TD_I32] * 4)
    uid = c.next_uid()
    err, mtype, ruid, data = c.request(vimsg.open_request(uid, 0, name=name, td=pane, password=b""))
    check((err, mtype, ruid) == (0, vimsg.GET_VIREF_REPLY, uid), "typed open %r" % ((err, mtype, ruid),))
    ref = struct.unpack(">Ii", data)[0]
    for a, b in ((2, 3), (40, 2)):
        uid = c.next_uid()
        terms = [(vimsg.TD_I32, a), (vimsg.TD_I32, b), "marker", "marker"]
        err, mtype, ruid, data = c.request(vimsg.call(vimsg.CALL_SEND, uid, terms, ref=ref))
        check((err, mtype, ruid) == (0, vimsg.CALL_RETURN, uid), "call reply %r" % ((err, mtype, ruid),))
        # The outputs come with the terminals' descriptors, labels and all.
        outputs = [(blk[0][3], blk[1]) if blk else blk for blk in vimsg.decode(vimsg.message(0, mtype, ruid, data))[3][1]]
        check(outputs[:2] == [None, None], "inputs do not come back: %r" % (outputs[:2],))
        check(outputs[2] == (0x03, a + b), "sum of %d and %d: %r" % (a, b, outputs[2]))
        check(outputs[3] == (0x03, 10 * a), "echo of %d: %r" % (a, outputs[3]))
        print("called: %d + %d = %d" % (a, b, outputs[2][1]))
    # An input of another type is refused before anything runs.
    uid = c.next_uid()
    terms = [(vimsg.TD_DBL, 1.5), (vimsg.TD_I32, 1), "marker", None]
    err, mtype, ruid, _data = c.request(vimsg.call(vimsg.CALL_SEND, uid, terms, ref=ref))
    check((mtype, ruid) == (vimsg.CALL_RETURN, uid) and err == 42, "mismatched input %r" % ((err, mtype, ruid),))
    c.send(vimsg.message(0, vimsg.CLIENT_BYE, 0))
    check(c.closed(), "closed after the bye")


def open_pane(c, name):
    """Opens NAME typed with call's connector pane; its reference."""
    pane = vimsg.td_connpane([0, 0, 0x100, 0x500], [vimsg.TD_I32] * 4)
    uid = c.next_uid()
    err, mtype, ruid, data = c.request(vimsg.open_request(uid, 0, name=name, td=pane, password=b""))
    check((err, mtype, ruid) == (0, vimsg.GET_VIREF_REPLY, uid), "typed open %r" % ((err, mtype, ruid),))
    return struct.unpack(">Ii", data)[0]


def start_call(c, ref, a, b, sync=True):
    """Sends a call of ref with a and b, sum and echo wanted; its uID. With
    sync, the reply to a request sent after it shows that the server has
    started the call (which must not answer by itself)."""
    uid = c.next_uid()
    c.send(vimsg.call(vimsg.CALL_SEND, uid, [(vimsg.TD_I32, a), (vimsg.TD_I32, b), "marker", "marker"], ref=ref))
    if sync:
        check(c.app_name(), "answered while the call runs")
    return uid


def reset_down(c, ref, uid):
    c.send(vimsg.message(0, vimsg.RESET_DOWN_REQ, ref))
    reply = c.read()
    check(reply is not None, "no reply to the reset, the connection closed")
    err, mtype, ruid, _data = reply
    check((err, mtype, ruid) == (0, vimsg.RESET_DOWN_REPLY, uid), "reset down reply %r" % ((err, mtype, ruid),))


def scenario_errorstop(host, port, args):
    c = Conn(host, port)
    check(c.hello()[0] == 0, "hello")
    ref = open_pane(c, args[0].encode())
    uid = start_call(c, ref, 7, 1, sync=False)
    reply = c.read()
    check(reply is not None, "no error stop, the connection closed")
    err, mtype, ruid, _data = reply
    check((err, mtype, ruid) == (7, vimsg.ERROR_STOP, uid), "error stop notify %r" % ((err, mtype, ruid),))
    print("stopped on error %d" % err)
    # The stopped call still runs until it is reset.
    reset_down(c, ref, uid)
    c.send(vimsg.message(0, vimsg.CLIENT_BYE, 0))
    check(c.closed(), "closed after the bye")


def scenario_resetdown(host, port, args):
    c = Conn(host, port)
    check(c.hello()[0] == 0, "hello")
    ref = open_pane(c, args[0].encode())
    uid = start_call(c, ref, 0, 5)
    reset_down(c, ref, uid)
    # A reset of a reference with no call running is not answered: the next
    # request is.
    c.send(vimsg.message(0, vimsg.RESET_DOWN_REQ, ref))
    check(c.app_name(), "answered after a reset of nothing")
    c.send(vimsg.message(0, vimsg.CLIENT_BYE, 0))
    check(c.closed(), "closed after the bye")


def scenario_closed(host, port, args):
    c = Conn(host, port)
    check(c.hello()[0] == 0, "hello")
    ref = open_pane(c, args[0].encode())
    start_call(c, ref, 0, 5)
    c.s.close()


def scenario_released(host, port, args):
    c = Conn(host, port)
    check(c.hello()[0] == 0, "hello")
    ref = open_pane(c, args[0].encode())
    uid = start_call(c, ref, 0, 5)
    c.send(vimsg.message(0, vimsg.RELEASE_REF, ref))
    reply = c.read()
    check(reply is not None, "no answer to the call, the connection closed")
    err, mtype, ruid, data = reply
    check(ruid == uid and err == 0 and mtype in (vimsg.RESET_DOWN_REPLY, vimsg.CALL_RETURN),
          "the end of the released call %r" % ((err, mtype, ruid),))
    if mtype == vimsg.CALL_RETURN:
        outputs = [blk[1] if blk else blk for blk in vimsg.decode(vimsg.message(0, mtype, ruid, data))[3][1]]
        check(outputs[2:] == [5, 0], "outputs of the released call %r" % (outputs,))
    c.send(vimsg.message(0, vimsg.CLIENT_BYE, 0))
    check(c.closed(), "closed after the bye")


def control_value(c, ref, name):
    """The flattened value of the panel control of that label."""
    err, data = c.method(ref, 1010, [(1, 0, (vimsg.TD_STRING, None)), (0, 0, (vimsg.TD_STRING, name)),
                                     (1, 0, (vimsg.TD_I16S, None))])
    check(err == 0, "Get Control Value: %d" % err)
    body = vimsg.decode(vimsg.message(0, vimsg.VI_METH_REPLY, 1, data))[3]
    return body[1][0][2][1]


def open_when_loaded(host, port, name, deadline):
    """A connection and a reference to the VI of that name. The client may
    start before the program: it waits for the server, and for the VI to be
    opened at the launch."""
    while True:
        try:
            c = Conn(host, port)
            break
        except ConnectionRefusedError:
            check(time.time() < deadline, "no server on port %d" % port)
            time.sleep(0.1)
    check(c.hello()[0] == 0, "hello")
    while True:
        uid = c.next_uid()
        err, mtype, ruid, data = c.request(vimsg.open_request(uid, 0, name=name, password=b""))
        check(mtype == vimsg.GET_VIREF_REPLY and ruid == uid, "open reply %r" % ((err, mtype, ruid),))
        if err == 0:
            break
        check(err == 1004 and time.time() < deadline, "open of %r failed with %d" % (name, err))
        time.sleep(0.05)
    return c, struct.unpack(">Ii", data)[0]


def scenario_print(host, port, args):
    """Prints the whole panel of the VI named by the first argument ("Print
    Panel To Printer"), once the program has opened it."""
    c, ref = open_when_loaded(host, port, args[0].encode(), time.time() + 60)
    err, _data = c.method(ref, 1019, [(1, 0, None), (0, 0, (vimsg.TD_BOOL, True))])
    check(err == 0, "Print Panel To Printer: %d" % err)


def scenario_import(host, port, args):
    """Imports the strings file named by the second argument into the VI
    named by the first ("Import VI Strings"), without alerts or report."""
    c, ref = open_when_loaded(host, port, args[0].encode(), time.time() + 60)
    err, _data = c.method(ref, 1001, [(1, 0, None), (0, 0, (vimsg.TD_PATH, args[1].encode()))])
    check(err == 0, "Import VI Strings: %d" % err)


def scenario_errors(host, port, _args):
    c, ref = open_when_loaded(host, port, b"Counter.vi", time.time() + 60)
    i32 = [4, 3]  # the words of an i32's descriptor
    five = struct.pack(">i", 5)

    def set_entries(name, words):
        return [(1, 0, None), (0, 0, (vimsg.TD_STRING, name)), (0, 0, (vimsg.TD_I16S, words)),
                (0, 0, (vimsg.TD_STRING, five))]

    cases = (
        ("Set Control Value of an indicator", 1009, set_entries(b"Count", i32)),
        ("Set Control Value of an unknown control", 1009, set_entries(b"Missing", i32)),
        ("Set Control Value of another type", 1009, set_entries(b"Stop", i32)),
        ("Get Control Value of an unknown control", 1010,
         [(1, 0, (vimsg.TD_STRING, None)), (0, 0, (vimsg.TD_STRING, b"Missing")), (1, 0, (vimsg.TD_I16S, None))]),
    )
    for what, selector, entries in cases:
        err, data = c.method(ref, selector, entries)
        check((err, data) == (1, b"\x05Error"), "%s: %r" % (what, (err, data)))
    check(struct.unpack(">i", control_value(c, ref, b"Count"))[0] >= 0, "Count read after the errors")


def panel_open(c, ref, value=None):
    """Reads (value None) or sets "Front Panel Window:Open"; the reply's
    position and entry error, and the value read."""
    mode, blk = (1, (vimsg.TD_BOOL, None)) if value is None else (0, (vimsg.TD_BOOL, value))
    err, mtype, ruid, data = c.request(vimsg.vector(vimsg.VI_PROP_REQ, c.next_uid(), [(mode, 534, blk)], viref=ref))
    check(err == 0 and mtype == vimsg.VI_PROP_REPLY, "property reply %r" % ((err, mtype),))
    body = vimsg.decode(vimsg.message(0, mtype, ruid, data))[3]
    return body[4], body[5], body[1][0][2][1]


def scenario_closepanel(host, port, args):
    c, counter = open_when_loaded(host, port, b"Counter.vi", time.time() + 60)
    # The last window closed would end the program, which is not this
    # client's to do.
    position, entry_err, _value = panel_open(c, counter, False)
    check((position, entry_err) == (1, 1032), "closing the only window: %r" % ((position, entry_err),))
    check(panel_open(c, counter)[1:] == (0, True), "the window is still open")
    check(c.app_name(), "answered after the refusal")
    # With a second window shown, Counter.vi's closes while it runs.
    uid = c.next_uid()
    err, mtype, ruid, data = c.request(
        vimsg.open_request(uid, 0, path=vimsg.flat_path(args[0].encode()), password=b""))
    check((err, mtype, ruid) == (0, vimsg.GET_VIREF_REPLY, uid), "open of %s: %r" % (args[0], (err, mtype, ruid)))
    other = struct.unpack(">Ii", data)[0]
    check(panel_open(c, other, True)[:2] == (2, 0), "showing the second window")
    if args[1] == "release":
        # Released with the close, in one piece: the purge that the close
        # asks for finds Counter.vi running with nothing to show or hold it,
        # and aborts it while its close for the release waits.
        close = vimsg.vector(vimsg.VI_PROP_REQ, c.next_uid(), [(0, 534, (vimsg.TD_BOOL, False))], viref=counter)
        c.send(close + vimsg.message(0, vimsg.RELEASE_REF, counter))
        err, mtype, _ruid, data = c.read()
        check(err == 0 and mtype == vimsg.VI_PROP_REPLY, "closing Counter.vi's window: %r" % ((err, mtype),))
        check(vimsg.decode(vimsg.message(0, mtype, 0, data))[3][4:] == (2, 0), "closing Counter.vi's window")
        deadline = time.time() + 30
        while True:
            uid = c.next_uid()
            err, mtype, ruid, data = c.request(vimsg.open_request(uid, 0, name=b"Counter.vi", password=b""))
            if err == 1004:
                break
            check(err == 0 and time.time() < deadline, "Counter.vi still in memory: %d" % err)
            c.send(vimsg.message(0, vimsg.RELEASE_REF, struct.unpack(">Ii", data)[0]))
            time.sleep(0.05)
        check(c.app_name(), "answered once Counter.vi has gone")
        return
    check(panel_open(c, counter, False)[:2] == (2, 0), "closing Counter.vi's window")
    check(panel_open(c, counter)[1:] == (0, False), "Counter.vi's window is closed")
    check(c.app_name(), "answered after the close")
    # Ended while this connection holds both references, the program says
    # bye and closes.
    print("holding", flush=True)
    reply = c.read()
    check(reply is not None and reply[:2] == (0, vimsg.SERVER_BYE), "bye at the end: %r" % (reply,))
    check(c.closed(), "closed after the bye")


def scenario_counter(host, port, _args):
    deadline = time.time() + 60
    c, ref = open_when_loaded(host, port, b"Counter.vi", deadline)
    count = struct.unpack(">i", control_value(c, ref, b"Count"))[0]
    print("Count reads %d" % count)
    # Its run stopped ("Abort VI"), it runs again and counts from the start.
    err, _data = c.method(ref, 1004, [(1, 0, None)])
    check(err == 0, "Abort VI: %d" % err)
    while True:
        err, _data = c.method(ref, 1003, [(1, 0, None), (0, 0, (vimsg.TD_BOOL, False))])
        if err == 0:
            break
        check(err == 1000 and time.time() < deadline, "Run VI: %d" % err)
        time.sleep(0.1)
    seen = set()
    while len(seen) < 3 and time.time() < deadline:
        seen.add(struct.unpack(">i", control_value(c, ref, b"Count"))[0])
        time.sleep(0.02)
    check(len(seen) >= 3, "the count moves while it runs: %r" % (sorted(seen),))
    print("Count went through %r" % (sorted(seen),))


SCENARIOS = {
    "hello": scenario_hello,
    "direction": scenario_direction,
    "refused": scenario_refused,
    "two": scenario_two,
    "open": scenario_open,
    "method": scenario_method,
    "call": scenario_call,
    "errorstop": scenario_errorstop,
    "resetdown": scenario_resetdown,
    "closed": scenario_closed,
    "released": scenario_released,
    "counter": scenario_counter,
    "errors": scenario_errors,
    "closepanel": scenario_closepanel,
    "print": scenario_print,
    "import": scenario_import,
    "flood": scenario_flood,
    "stall": scenario_stall,
    "load": scenario_load,
}


def main(argv):
    host, port = "127.0.0.1", None
    args = []
    i = 1
    while i < len(argv):
        if argv[i] in ("--host", "--port") and i + 1 < len(argv):
            if argv[i] == "--host":
                host = argv[i + 1]
            else:
                port = int(argv[i + 1])
            i += 2
        else:
            args.append(argv[i])
            i += 1
    if port is None or not args or args[0] not in SCENARIOS:
        print(__doc__)
        return 2
    try:
        SCENARIOS[args[0]](host, port, args[1:])
    except (Failed, OSError, ValueError) as e:
        print("%s: %s" % (args[0], e))
        return 1
    print("%s: ok" % args[0])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

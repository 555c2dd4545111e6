#!/usr/bin/env python3
"""A slow link between a share's client and its server, as a branch office's
VPN: every chunk that arrives on either side is sent on DELAY_MS later, in
order, each direction on its own (latency, not a narrower pipe). Listens on
127.0.0.1:LISTEN_PORT and connects each client to 127.0.0.1:SERVER_PORT.
Prints "listening" once it accepts, and "carrying a connection" for each
client; runs until it is sent SIGTERM.
  usage: slow_link.py LISTEN_PORT SERVER_PORT DELAY_MS
"""
import asyncio
import signal
import sys


async def carry(reader, writer, delay):
    """Reads chunks as they come and sends each on delay seconds after it came."""
    loop = asyncio.get_running_loop()
    held = asyncio.Queue()

    async def take():
        while True:
            chunk = await reader.read(65536)
            await held.put((loop.time() + delay, chunk))
            if not chunk:
                return

    async def give():
        while True:
            due, chunk = await held.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if not chunk:
                break
            writer.write(chunk)
            await writer.drain()
        if writer.can_write_eof():
            writer.write_eof()

    try:
        await asyncio.gather(take(), give())
    except (ConnectionError, OSError):
        pass
    finally:
        writer.close()


async def main():
    listen_port, server_port, delay = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]) / 1000.0

    async def client(c_reader, c_writer):
        try:
            s_reader, s_writer = await asyncio.open_connection("127.0.0.1", server_port)
        except OSError:
            c_writer.close()
            return
        print("carrying a connection", flush=True)
        await asyncio.gather(carry(c_reader, s_writer, delay), carry(s_reader, c_writer, delay))

    server = await asyncio.start_server(client, "127.0.0.1", listen_port)
    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    print("listening", flush=True)
    async with server:
        await stop.wait()


asyncio.run(main())

#!/usr/bin/python3
"""A one-node Slurm cluster of the test's own (munged, slurmctld and slurmd in a
temporary folder, on 127.0.0.1, as the user running the test) runs the manual's
Slurm recipe: a 4-task array over a 12-row CSV of the demo login flow against the
demo site, then the merge of the slices' reports. Every row must run exactly
once, the merged report must hold 12 passing cases, and the site must have seen
12 logins.

Usage: slurm_test.py BUILD_DIR SOURCE_DIR"""

import os
import pwd
import queue
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

BUILD, SOURCE = (os.path.abspath(a) for a in sys.argv[1:3])
BIN = os.path.join(BUILD, "bin")
ROWS = 12
BOUND = 240  # seconds any one wait may take before the test gives up


def fail(text):
    sys.stderr.write(f"slurm_test: {text}\n")
    sys.exit(1)


def wait_for(what, ready):
    """Until ready() holds, looking every 0.1 s; fails past the bound."""
    deadline = time.monotonic() + BOUND
    while not ready():
        if time.monotonic() > deadline:
            fail(f"gave up waiting for {what}")
        time.sleep(0.1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def recipe():
    """The manual's Slurm recipe: the sh block after its marker."""
    with open(os.path.join(SOURCE, "docs", "manual", "11-clusters.md")) as f:
        text = f.read()
    m = re.search(r"<!-- the Slurm recipe: tests/dist runs it -->\s*```sh\n(.*?)```", text, re.S)
    if not m:
        fail("the manual has no Slurm recipe")
    return m.group(1)


class Cluster:
    def __init__(self, root, env):
        self.root, self.env, self.procs = root, env, []

    def start(self, name, cmd, log):
        self.procs.append((name, subprocess.Popen(cmd, env=self.env, stdout=open(log, "w"), stderr=subprocess.STDOUT)))

    def check_running(self):
        for name, p in self.procs:
            if p.poll() is not None:
                fail(f"{name} ended with status {p.returncode}; its log is in {self.root}")

    def stop(self):
        for _, p in reversed(self.procs):
            p.terminate()
        for _, p in self.procs:
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def main():
    for program in ("munged", "mungekey", "slurmctld", "slurmd", "sbatch", "squeue", "sinfo"):
        if not shutil.which(program, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin"):
            fail(f"{program} is missing: install slurm-wlm and munge (tools/setup)")
    root = tempfile.mkdtemp(prefix="quillo-slurm-")
    # munged wants every folder above its socket searchable by all.
    os.chmod(root, 0o755)
    user = pwd.getpwuid(os.getuid()).pw_name
    host = socket.gethostname().split(".")[0]
    env = dict(os.environ)
    env["PATH"] = f"{BIN}:{env.get('PATH', '')}:/usr/sbin:/sbin"
    env["SLURM_CONF"] = os.path.join(root, "slurm.conf")
    env["XDG_CACHE_HOME"] = os.path.join(root, "cache")
    cluster = Cluster(root, env)
    site = None
    try:
        # munge: a key of its own, its socket in a folder of its own.
        key_dir, sock_dir = os.path.join(root, "munge"), os.path.join(root, "munge-socket")
        os.mkdir(key_dir, 0o700)
        os.mkdir(sock_dir, 0o755)
        key = os.path.join(key_dir, "munge.key")
        subprocess.run(["mungekey", "--create", f"--keyfile={key}"], check=True, env=env)
        munge_socket = os.path.join(sock_dir, "munge.socket")
        cluster.start("munged", ["munged", "--foreground", f"--key-file={key}", f"--socket={munge_socket}",
                                 f"--log-file={key_dir}/munged.log", f"--pid-file={key_dir}/munged.pid",
                                 f"--seed-file={key_dir}/munged.seed"], os.path.join(key_dir, "out"))
        wait_for("munged", lambda: cluster.check_running() or os.path.exists(munge_socket))

        ctld, spool = os.path.join(root, "ctld"), os.path.join(root, "slurmd")
        os.mkdir(ctld)
        os.mkdir(spool)
        with open(env["SLURM_CONF"], "w") as f:
            f.write(f"""ClusterName=quillotest
SlurmctldHost={host}(127.0.0.1)
SlurmctldPort={free_port()}
SlurmdPort={free_port()}
SlurmUser={user}
SlurmdUser={user}
AuthType=auth/munge
AuthInfo=socket={munge_socket}
CredType=cred/munge
StateSaveLocation={ctld}
SlurmdSpoolDir={spool}
SlurmctldPidFile={ctld}/slurmctld.pid
SlurmdPidFile={spool}/slurmd.pid
SlurmctldLogFile={ctld}/slurmctld.log
SlurmdLogFile={spool}/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SlurmdParameters=config_overrides
NodeName={host} NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
""")
        cluster.start("slurmctld", ["slurmctld", "-D", "-i"], os.path.join(ctld, "out"))
        cluster.start("slurmd", ["slurmd", "-D", "-N", host], os.path.join(spool, "out"))

        def idle():
            cluster.check_running()
            r = subprocess.run(["sinfo", "-h", "-o", "%T"], env=env, capture_output=True, text=True)
            return r.returncode == 0 and r.stdout.strip() == "idle"
        wait_for("the node to be idle", idle)

        # The demo site, with every post it receives on its standard output.
        site = subprocess.Popen([os.path.join(BIN, "quillo-demo-site"), "--port", "0", "--log"],
                                stdout=subprocess.PIPE, text=True)
        port = site.stdout.readline().strip()
        if not port.isdigit():
            fail("the demo site did not start")
        posts = queue.Queue()
        threading.Thread(target=lambda: [posts.put(line.rstrip("\n")) for line in site.stdout], daemon=True).start()
        address = f"http://127.0.0.1:{port}/"

        # The shared data folder with the demo administrator and the rows.
        work = os.path.join(root, "work")
        os.mkdir(work)
        data = os.path.join(work, "Data")
        shutil.copytree(os.path.join(SOURCE, "data"), data)
        env["QUILLO_DATA_DIR"] = data
        env["QUILLO_CONFIG_DIR"] = os.path.join(work, "config")
        os.mkdir(env["QUILLO_CONFIG_DIR"])
        subprocess.run(["quillo", "--add-user", "demoadmin", "--password", "Demo-pw1", "--admin"], env=env,
                       check=True, stdout=subprocess.DEVNULL)
        password = os.path.join(work, "pw")
        with open(os.open(password, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
            f.write("Demo-pw1\n")
        rows = os.path.join(work, "rows.csv")
        with open(rows, "w") as f:
            f.write("name,PARAM1,PARAM2\n")
            for i in range(ROWS):
                f.write(f"user{i + 1},{address},secret\n")
        env.update(QUILLO_ROWS=rows, QUILLO_SCRIPT="DemoLogin.nbl", QUILLO_LOGIN="demoadmin",
                   QUILLO_PASSWORD_FILE=password, QUILLO_REPORTS=os.path.join(work, "reports"))
        shutil.copy(os.path.join(SOURCE, "dist", "slurm", "quillo-slice.sbatch"), work)

        started = time.monotonic()
        r = subprocess.run(["bash", "-euo", "pipefail", "-c", recipe()], cwd=work, env=env, capture_output=True,
                           text=True)
        if r.returncode != 0:
            fail(f"the recipe failed ({r.returncode}): {r.stdout}{r.stderr}")
        merge = r.stdout.strip().splitlines()[-1].split(";")[0]
        if not merge.isdigit():
            fail(f"the recipe printed no job: {r.stdout}")

        def merged():
            cluster.check_running()
            q = subprocess.run(["squeue", "-h", "-o", "%i"], env=env, capture_output=True, text=True)
            return q.returncode == 0 and q.stdout.strip() == ""
        wait_for("the jobs to end", merged)
        seconds = time.monotonic() - started

        report = os.path.join(env["QUILLO_REPORTS"], "batch.xml")
        if not os.path.exists(report):
            outputs = "".join(open(os.path.join(work, n)).read() for n in sorted(os.listdir(work)) if n.endswith(".out"))
            fail(f"no merged report; the jobs said:\n{outputs}")
        from junitparser import JUnitXml
        cases = [(c.name, c.is_passed) for s in JUnitXml.fromfile(report) for c in s]
        expected = [(f"row {i + 1}: user{i + 1}", True) for i in range(ROWS)]
        if cases != expected:
            fail(f"the merged report holds {cases}")
        slices = sorted(n for n in os.listdir(env["QUILLO_REPORTS"]) if n.startswith("slice-"))
        if slices != [f"slice-{k}.xml" for k in range(4)]:
            fail(f"the slices' reports are {slices}")
        seen = []

        def logins():
            while not posts.empty():
                seen.append(posts.get())
            return [p for p in seen if p.startswith("POST /login ")]
        wait_for(f"{ROWS} logins at the site", lambda: len(logins()) >= ROWS)
        if len(logins()) != ROWS:
            fail(f"the site saw {len(logins())} logins: {seen}")
        print(f"slurm_test: {ROWS} rows in 4 array tasks and the merge, as {user}, in {seconds:.1f} s")
    finally:
        if site:
            site.terminate()
            site.wait()
        cluster.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()

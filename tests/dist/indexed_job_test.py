#!/usr/bin/python3
"""The manual's Kubernetes recipe without a cluster: the Indexed Job's container
command runs once for each completion index, as its pods would, with
JOB_COMPLETION_INDEX set and the shared volume's mount path on a temporary
folder, all at once as the Job's parallelism allows; then the manual's merge.
Against the demo site, over a 12-row CSV of the demo login flow: every row must
run exactly once, each pod must end well, the merged report must hold 12
passing cases in row order, and the site must have seen 12 logins.

What a cluster adds is not run here: the scheduling of the pods, the image, the
volume claim and its locks across nodes, restartPolicy and kubectl wait.

Usage: indexed_job_test.py BUILD_DIR SOURCE_DIR"""

import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import yaml

BUILD, SOURCE = (os.path.abspath(a) for a in sys.argv[1:3])
BIN = os.path.join(BUILD, "bin")
ROWS = 12
BOUND = 240  # seconds any one wait may take before the test gives up


def fail(text):
    sys.stderr.write(f"indexed_job_test: {text}\n")
    sys.exit(1)


def recipe():
    """The manual's Job and the merge command after it."""
    with open(os.path.join(SOURCE, "docs", "manual", "11-clusters.md")) as f:
        text = f.read()
    part = text.split("## Kubernetes", 1)[-1]
    job = re.search(r"```yaml\n(.*?)```", part, re.S)
    merge = re.search(r"```sh\n(.*?)```", part[job.end():] if job else "", re.S)
    if not job or not merge:
        fail("the manual has no Kubernetes Job and merge")
    return yaml.safe_load(job.group(1)), merge.group(1).strip()


def main():
    job, merge = recipe()
    body = job["spec"]  # the Job object's own field
    if job["kind"] != "Job" or body.get("completionMode") != "Indexed":
        fail(f"the manual's Job is no Indexed Job: {job['kind']}, {body.get('completionMode')}")
    pod = body["template"]["spec"]
    (container,) = pod["containers"]
    (mount,) = container["volumeMounts"]
    completions, parallelism = body["completions"], body.get("parallelism", 1)

    root = tempfile.mkdtemp(prefix="quillo-indexed-")
    volume = os.path.join(root, "volume")  # what every pod mounts at mount["mountPath"]
    os.mkdir(volume)

    def on_volume(text):
        return text.replace(mount["mountPath"], volume)

    env = dict(os.environ)
    env["PATH"] = f"{BIN}:{env.get('PATH', '')}"
    env["XDG_CACHE_HOME"] = os.path.join(root, "cache")
    env["QUILLO_CONFIG_DIR"] = os.path.join(root, "config")
    os.mkdir(env["QUILLO_CONFIG_DIR"])
    for e in container.get("env", []):
        env[e["name"]] = on_volume(e["value"])
    site = None
    try:
        site = subprocess.Popen([os.path.join(BIN, "quillo-demo-site"), "--port", "0", "--log"],
                                stdout=subprocess.PIPE, text=True)
        port = site.stdout.readline().strip()
        if not port.isdigit():
            fail("the demo site did not start")
        posts = queue.Queue()
        threading.Thread(target=lambda: [posts.put(line.rstrip("\n")) for line in site.stdout], daemon=True).start()
        address = f"http://127.0.0.1:{port}/"

        # The volume as the recipe expects it: the data folder with the user and
        # the script, the password file, the rows and the reports' folder.
        command = on_volume(" ".join(container["args"]))
        words = command.split()
        login = words[words.index("--login") + 1]
        password_file = words[words.index("--password-file") + 1]
        script = words[words.index("--script") + 1]
        rows = words[words.index("--batch") + 1]
        reports = os.path.dirname(words[words.index("--report") + 1])
        if words[words.index("--slice") + 1] != str(completions):
            fail(f"the pods slice the rows in {words[words.index('--slice') + 1]}, the Job has {completions}")
        shutil.copytree(os.path.join(SOURCE, "data"), env["QUILLO_DATA_DIR"])
        subprocess.run(["quillo", "--add-user", login, "--password", "Robot-pw1"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        os.makedirs(os.path.join(env["QUILLO_DATA_DIR"], login.upper()), exist_ok=True)
        shutil.copy(os.path.join(SOURCE, "data", "DEMOADMIN", "DemoLogin.nbl"),
                    os.path.join(env["QUILLO_DATA_DIR"], login.upper(), script))
        with open(os.open(password_file, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
            f.write("Robot-pw1\n")
        with open(rows, "w") as f:
            f.write("name,PARAM1,PARAM2\n")
            for i in range(ROWS):
                f.write(f"user{i + 1},{address},secret\n")
        os.makedirs(reports)

        # The pods: parallelism at a time, each with its index.
        started = time.monotonic()
        pending, running = list(range(completions)), []
        while pending or running:
            while pending and len(running) < parallelism:
                index = pending.pop(0)
                pod_env = dict(env, JOB_COMPLETION_INDEX=str(index))
                running.append((index, subprocess.Popen(container["command"] + [command], env=pod_env,
                                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)))
            index, p = running.pop(0)
            out, _ = p.communicate(timeout=BOUND)
            if p.returncode != 0:
                fail(f"the pod of index {index} ended with status {p.returncode}:\n{out}")
            if f"{ROWS // completions} rows: {ROWS // completions} passed" not in out:
                fail(f"the pod of index {index} did not pass its slice:\n{out}")
        r = subprocess.run(["sh", "-c", on_volume(merge)], env=env, capture_output=True, text=True)
        if r.returncode != 0:
            fail(f"the merge failed ({r.returncode}): {r.stdout}{r.stderr}")
        seconds = time.monotonic() - started

        from junitparser import JUnitXml
        merged = on_volume(merge).split()[2]
        cases = [(c.name, c.is_passed) for s in JUnitXml.fromfile(merged) for c in s]
        expected = [(f"row {i + 1}: user{i + 1}", True) for i in range(ROWS)]
        if cases != expected:
            fail(f"the merged report holds {cases}")
        slices = sorted(n for n in os.listdir(reports) if n.startswith("slice-"))
        if slices != [f"slice-{k}.xml" for k in range(completions)]:
            fail(f"the slices' reports are {slices}")
        # The site's log lines may trail the pods' ends.
        seen, logins = [], []
        deadline = time.monotonic() + BOUND
        while len(logins) < ROWS and time.monotonic() < deadline:
            try:
                seen.append(posts.get(timeout=1))
            except queue.Empty:
                continue
            logins = [p for p in seen if p.startswith("POST /login ")]
        while not posts.empty():
            seen.append(posts.get())
        logins = [p for p in seen if p.startswith("POST /login ")]
        if len(logins) != ROWS:
            fail(f"the site saw {len(logins)} logins: {seen}")
        print(f"indexed_job_test: {ROWS} rows in {completions} pods and the merge, in {seconds:.1f} s")
    finally:
        if site:
            site.terminate()
            site.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()

// Python 3.14 for tools/pyref: runs a script (or -c CODE) in pyodide with the
// host's files visible at their own paths. pyodide runs in a worker thread with
// a large stack, since deep sources would otherwise kill the interpreter
// outright instead of raising RecursionError.
import { Worker, isMainThread, workerData } from "node:worker_threads";
import { fileURLToPath } from "node:url";
import fs from "node:fs";
import path from "node:path";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.dirname(here);
const pyodideDir = path.join(root, ".deps", "pyodide", "node_modules", "pyodide");

if (isMainThread) {
  const args = process.argv.slice(2);
  if (args.length === 0) {
    process.stderr.write("usage: pyref314.mjs (SCRIPT | -c CODE) [ARGS...]\n");
    process.exit(2);
  }
  const worker = new Worker(fileURLToPath(import.meta.url), {
    workerData: { args, cwd: process.cwd(), env: { ...process.env } },
    resourceLimits: { stackSizeMb: 256, maxOldGenerationSizeMb: 8192 },
    stdin: false,
  });
  worker.on("message", (code) => { process.exitCode = code; });
  worker.on("error", (e) => { process.stderr.write(`pyodide failed: ${e && e.stack || e}\n`); process.exitCode = 70; });
  worker.on("exit", () => {});
} else {
  const { args, cwd, env } = workerData;
  const { loadPyodide } = await import(path.join(pyodideDir, "pyodide.mjs"));
  // Writes everything, also to a pipe that is full for a moment: writeSync may
  // write part of the buffer or fail with EAGAIN on a non-blocking descriptor.
  const writeAll = (fd, buf) => {
    let done = 0;
    while (done < buf.length) {
      try {
        done += fs.writeSync(fd, buf, done, buf.length - done);
      } catch (e) {
        if (e.code !== "EAGAIN") throw e;
        Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1);
      }
    }
  };
  const write = (fd) => ({ write: (buf) => { writeAll(fd, buf); return buf.length; } });
  const py = await loadPyodide({ indexURL: pyodideDir + "/", stdout: undefined, env: { HOME: "/home/pyodide" } });
  py.setStdout(write(1));
  py.setStderr(write(2));
  // Standard input is read whole on first use; null then means end of input.
  let stdinDone = false;
  py.setStdin({ stdin: () => {
    if (stdinDone) return null;
    stdinDone = true;
    try { const s = fs.readFileSync(0, "utf8"); return s === "" ? null : s; } catch { return null; }
  } });

  // Mount the top-level host folders of the paths involved: the repo, the
  // working folder, /tmp and every absolute path among the arguments.
  const reserved = new Set(["lib", "dev", "proc", "home", "usr", "bin", "etc", "sys"]);
  const tops = new Set();
  const consider = (p) => {
    if (!p || !path.isAbsolute(p)) return;
    const top = p.split("/")[1];
    if (!top || reserved.has(top)) return;
    if (fs.existsSync("/" + top)) tops.add("/" + top);
  };
  [root, cwd, "/tmp", ...args].forEach(consider);
  for (const t of tops) {
    try { py.FS.mkdirTree(t); } catch {}
    py.mountNodeFS(t, t);
  }
  try { py.FS.chdir(cwd); } catch {}

  py.globals.set("__pyref_args", py.toPy(args));
  py.globals.set("__pyref_env", py.toPy(env));
  const code = py.runPython(`
import os, sys, runpy, traceback
def __pyref_main():
    args = list(__pyref_args)
    for k, v in dict(__pyref_env).items():
        os.environ.setdefault(k, v)
    try:
        if args[0] == "-c":
            sys.argv = ["-c"] + args[2:]
            g = {"__name__": "__main__"}
            exec(compile(args[1], "<string>", "exec"), g)
        else:
            sys.argv = args
            sys.path.insert(0, os.path.dirname(os.path.abspath(args[0])))
            runpy.run_path(args[0], run_name="__main__")
    except SystemExit as e:
        c = e.code
        if c is None:
            return 0
        if isinstance(c, int):
            return c
        print(c, file=sys.stderr)
        return 1
    except BaseException:
        traceback.print_exc()
        return 1
    finally:
        sys.stdout.flush()
        sys.stderr.flush()
    return 0
__pyref_main()
`);
  const { parentPort } = await import("node:worker_threads");
  parentPort.postMessage(code);
}

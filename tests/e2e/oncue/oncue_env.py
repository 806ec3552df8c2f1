"""A plug-in folder for one test: Oncue.dll beside its script, the host's include
file and the test extension library; INI files that scripts write are read back."""
import configparser
import os
import shutil

import qvtest

FIXTURES = os.path.join(qvtest.SOURCE_DIR, "tests", "fixtures", "oncue")


class PluginDir:
    def __init__(self, root, script, with_extension=False):
        self.root = str(root)
        self.plugin = os.path.join(self.root, "Oncue.dll")
        shutil.copy(qvtest.exe("Oncue.dll"), self.plugin)
        shutil.copy(os.path.join(FIXTURES, "VARNIX.INC"), self.root)
        if with_extension:
            # The 64-bit name is preferred: the plain name holds no library at all.
            shutil.copy(qvtest.exe("oncue_ext.dll"), os.path.join(self.root, "ext.dll64"))
            with open(os.path.join(self.root, "ext.dll"), "w") as handle:
                handle.write("not a library")
        self.out = os.path.join(self.root, "out.ini")
        self.write_script(script)

    def write_script(self, script):
        with open(os.path.join(self.root, "Oncue.cfg"), "w", newline="\r\n") as handle:
            handle.write(script.replace("{OUT}", qvtest.winpath(self.out))
                         .replace("{DIR}", qvtest.winpath(self.root)))

    def host(self, **options):
        return qvtest.HostSim(plugin=self.plugin, varnix_path=self.root, **options)

    def results(self, section="R"):
        """Keys written by the script into section `section` of out.ini."""
        if not os.path.exists(self.out):
            return {}
        parser = configparser.RawConfigParser(strict=False)
        parser.optionxform = str
        with open(self.out, "rb") as handle:
            raw = handle.read()
        text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8", "replace")
        parser.read_string(text)
        return dict(parser.items(section)) if parser.has_section(section) else {}

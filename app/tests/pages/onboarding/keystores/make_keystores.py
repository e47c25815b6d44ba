#!/usr/bin/python3
# Writes the keystore files of the keystore-import tests with libraries independent of the app:
# python3-cryptography (scrypt, PBKDF2, AES-128-CTR) and python3-pycryptodome (Keccak-256), both
# Debian packages. Salts, IVs and ids come from fixed seeds, so a re-run writes the same files.
#   /usr/bin/python3 make_keystores.py [OUTDIR]
import hashlib
import json
import os
import sys
import uuid

from Cryptodome.Hash import keccak
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
from cryptography.hazmat.primitives.kdf.scrypt import Scrypt


def seeded(name, size):
    return hashlib.sha256(name.encode()).digest()[:size]


def keystore(name, plaintext, password, kdf):
    salt = seeded(name + "/salt", 32)
    iv = seeded(name + "/iv", 16)
    if kdf["kdf"] == "scrypt":
        key = Scrypt(salt=salt, length=32, n=kdf["n"], r=kdf["r"], p=kdf["p"]).derive(password.encode())
        params = {"dklen": 32, "n": kdf["n"], "p": kdf["p"], "r": kdf["r"], "salt": salt.hex()}
    else:
        key = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=kdf["c"]).derive(password.encode())
        params = {"c": kdf["c"], "dklen": 32, "prf": "hmac-sha256", "salt": salt.hex()}
    encryptor = Cipher(algorithms.AES(key[:16]), modes.CTR(iv)).encryptor()
    ciphertext = encryptor.update(plaintext) + encryptor.finalize()
    mac = keccak.new(digest_bits=256, data=key[16:32] + ciphertext).hexdigest()
    return {
        "crypto": {
            "cipher": "aes-128-ctr",
            "cipherparams": {"iv": iv.hex()},
            "ciphertext": ciphertext.hex(),
            "kdf": kdf["kdf"],
            "kdfparams": params,
            "mac": mac,
        },
        "id": str(uuid.UUID(bytes=seeded(name + "/id", 16), version=4)),
        "version": 3,
    }


SCRYPT = {"kdf": "scrypt", "n": 8192, "r": 8, "p": 1}
# geth's "standard" scrypt parameters: the most work an imported file may ask for.
STANDARD_SCRYPT = {"kdf": "scrypt", "n": 262144, "r": 8, "p": 1}
PBKDF2 = {"kdf": "pbkdf2", "c": 65536}

# name -> (plaintext, password, kdf); the passwords are what the tests type.
FILES = {
    "scrypt.json": ("legal winner thank year wave sausage worth useful legal winner thank yellow".encode(),
                    "Keystore#1", SCRYPT),
    "pbkdf2.json": (("abandon " * 23 + "art").encode(), "pässwörd 2", PBKDF2),
    "standard-scrypt.json": ("legal winner thank year wave sausage worth useful legal winner thank yellow".encode(),
                             "Keystore#1", STANDARD_SCRYPT),
    # Decrypts, but to a text that is not a recovery phrase.
    "not-a-phrase.json": (b"hello keystore, this is no phrase", "Keystore#1", SCRYPT),
    # Decrypts to 32 raw bytes, as an account keystore of an Ethereum client holds.
    "private-key.json": (bytes.fromhex("ff" + "11" * 31), "Keystore#1", PBKDF2),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    written = {}
    for name, (plaintext, password, kdf) in FILES.items():
        written[name] = keystore(name, plaintext, password, kdf)
    written["array.json"] = [written["scrypt.json"]]
    no_id = dict(written["scrypt.json"])
    del no_id["id"]
    written["no-id.json"] = no_id
    for name, content in written.items():
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            json.dump(content, f, indent=2, ensure_ascii=False)
            f.write("\n")
    with open(os.path.join(out, "not-json.txt"), "w", encoding="utf-8") as f:
        f.write("This is a text file, not a keystore.\n")


if __name__ == "__main__":
    main()

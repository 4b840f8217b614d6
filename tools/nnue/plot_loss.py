#!/usr/bin/python3
"""Draws a trainer's log of epochs as a picture: the training and the held-out loss per epoch.

    plot_loss.py LOG.csv OUT.png [--title TEXT]

LOG.csv is what the project's trainer (nnue-train --log) writes, a header line and one line an
epoch:

    epoch,train_loss,heldout_loss,positions_per_second,seconds

the training loss being the mean over the epoch's batches as they were trained, the held-out
loss that of the held-out games after the epoch, the seconds those of the run until the end of
the epoch. A held-out loss that is empty or nan (nothing held out) is left out of the picture.
Needs matplotlib (Debian: python3-matplotlib); the picture is replaced whole.
"""

import argparse
import csv
import math
import os
import sys

COLUMNS = ["epoch", "train_loss", "heldout_loss", "positions_per_second", "seconds"]


def read_log(path):
    """The log's rows as (epoch, train_loss, heldout_loss) lists; ValueError when it is not
    such a log."""
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    if not rows or [c.strip() for c in rows[0]] != COLUMNS:
        raise ValueError(f"{path}: the first line is not {','.join(COLUMNS)}")
    epochs, train, heldout = [], [], []
    for number, row in enumerate(rows[1:], 2):
        if not row:
            continue
        try:
            if len(row) != len(COLUMNS):
                raise ValueError
            epochs.append(int(row[0]))
            train.append(float(row[1]))
            heldout.append(float(row[2]) if row[2].strip() else math.nan)
        except ValueError:
            raise ValueError(f"{path}:{number}: not a line of five numbers") from None
    if not epochs:
        raise ValueError(f"{path}: no epoch")
    return epochs, train, heldout


def plot(log_path, out_path, title=None):
    epochs, train, heldout = read_log(log_path)
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(figsize=(7, 4.2), dpi=110)
    axes.plot(epochs, train, marker="o", markersize=3, label="training")
    shown = [(e, h) for e, h in zip(epochs, heldout) if not math.isnan(h)]
    if shown:
        axes.plot(*zip(*shown), marker="s", markersize=3, label="held out")
    axes.set_xlabel("epoch")
    axes.set_ylabel("loss")
    axes.set_title(title or os.path.basename(log_path))
    axes.grid(True, alpha=0.3)
    axes.legend()
    if len(epochs) < 20:
        axes.set_xticks(epochs)
    figure.tight_layout()
    temporary = f"{out_path}.{os.getpid()}.tmp.png"
    figure.savefig(temporary)
    plt.close(figure)
    os.replace(temporary, out_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("log")
    parser.add_argument("out")
    parser.add_argument("--title")
    args = parser.parse_args()
    try:
        plot(args.log, args.out, args.title)
    except (OSError, ValueError) as e:
        print(f"plot_loss.py: {e}", file=sys.stderr)
        sys.exit(1)
    except ImportError:
        print("plot_loss.py: matplotlib is missing (Debian: apt-get install python3-matplotlib)",
              file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()

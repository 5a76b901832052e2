#!/usr/bin/python3
"""NSGA-II of DEAP searching operating rules on the cascade model.

Each generation hands all new rules to the model at once, so that they are
evaluated on every thread. Prints a line per generation and, at the end, the
objectives of the first front (minimised: 200 - revenue, 200 - guarantee rate,
spill rate), one rule a line, followed by its 48 genes with --genes.

    PYTHONPATH=build/release/python /usr/bin/python3 python/examples/deap_nsga2.py \\
        --data data/sample --population 40 --generations 20
"""
import argparse
import random

import numpy as np
from deap import base, creator, tools

import cascade_rules


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", default=".", help="folder of the data set")
    parser.add_argument("--population", type=int, default=40,
                        help="population size, a multiple of 4")
    parser.add_argument("--generations", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--threads", type=int, default=0, help="0: every hardware thread")
    parser.add_argument("--genes", action="store_true", help="print the genes of the front")
    parser.add_argument("--out", help="also write the final population as a result file "
                        "(the layout of My_NSGA2.txt, with its exact companion)")
    args = parser.parse_args()
    if args.population < 4 or args.population % 4 != 0:
        parser.error("--population must be a multiple of 4")
    return args


def make_toolbox():
    creator.create("FitnessMin", base.Fitness, weights=(-1.0, -1.0, -1.0))
    creator.create("Rule", list, fitness=creator.FitnessMin)
    toolbox = base.Toolbox()
    toolbox.register("gene", random.random)
    toolbox.register("rule", tools.initRepeat, creator.Rule, toolbox.gene,
                     cascade_rules.GENE_COUNT)
    toolbox.register("population", tools.initRepeat, list, toolbox.rule)
    toolbox.register("mate", tools.cxSimulatedBinaryBounded, low=0.0, up=1.0, eta=20.0)
    toolbox.register("mutate", tools.mutPolynomialBounded, low=0.0, up=1.0, eta=20.0,
                     indpb=1.0 / cascade_rules.GENE_COUNT)
    toolbox.register("select", tools.selNSGA2)
    return toolbox


def evaluate_new(model, rules):
    """Evaluates, in one call, every rule whose fitness is not known yet."""
    new = [r for r in rules if not r.fitness.valid]
    if new:
        for rule, objectives in zip(new, model.evaluate(np.array(new))):
            rule.fitness.values = tuple(objectives)
    return len(new)


def main():
    args = parse_args()
    random.seed(args.seed)
    model = cascade_rules.Model(args.data, threads=args.threads)
    toolbox = make_toolbox()

    population = toolbox.population(n=args.population)
    evaluations = evaluate_new(model, population)
    population = toolbox.select(population, len(population))  # assigns the crowding
    for generation in range(1, args.generations + 1):
        offspring = [toolbox.clone(r) for r in tools.selTournamentDCD(population, len(population))]
        for first, second in zip(offspring[::2], offspring[1::2]):
            if random.random() <= 0.9:
                toolbox.mate(first, second)
            toolbox.mutate(first)
            toolbox.mutate(second)
            del first.fitness.values, second.fitness.values
        evaluations += evaluate_new(model, offspring)
        population = toolbox.select(population + offspring, args.population)
        print(f"generation {generation}: {evaluations} evaluations", flush=True)

    if args.out:
        model.write_result(args.out, np.array(population))
    front = tools.sortNondominated(population, len(population), first_front_only=True)[0]
    print(f"first front: {len(front)} rules")
    for rule in sorted(front, key=lambda r: r.fitness.values):
        line = " ".join(f"{v:.17g}" for v in rule.fitness.values)
        if args.genes:
            line += "  " + " ".join(f"{g:.17g}" for g in rule)
        print(line)


if __name__ == "__main__":
    main()

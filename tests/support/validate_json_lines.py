"""Checks JSON Lines against tarvel-flash's schema: validate_json_lines.py SCHEMA FILE...

Each line of each file must be one JSON object that the schema (JSON Schema 2020-12)
accepts. Prints one line per fault and exits 1 when there is any."""
import json
import sys

import jsonschema


def main():
    schema = json.load(open(sys.argv[1]))
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    # A record is checked against its own type's part, so a fault names the key at fault.
    by_type = {name[:-len("Record")]: jsonschema.Draft202012Validator(
        {"$ref": "#/$defs/" + name, "$defs": schema["$defs"]})
        for name in schema["$defs"] if name.endswith("Record")}
    faults = 0
    for path in sys.argv[2:]:
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            where = "%s:%d" % (path, number)
            try:
                record = json.loads(line)
            except ValueError as error:
                print("%s: not one JSON object on its line: %s" % (where, error))
                faults += 1
                continue
            chosen = by_type.get(record.get("type"), validator) if isinstance(record, dict) \
                else validator
            best = jsonschema.exceptions.best_match(chosen.iter_errors(record))
            if best is None and chosen is not validator:
                best = jsonschema.exceptions.best_match(validator.iter_errors(record))
            if best is not None:
                print("%s: %s at %s: %s" % (where, record.get("type"),
                                           "/".join(map(str, best.absolute_path)), best.message))
                faults += 1
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()

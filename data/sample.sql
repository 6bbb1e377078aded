-- A small shop: customers, products, their orders and order lines, with a view, two indexes
-- and a trigger that keeps each order's total. The rows are generated, always the same ones.
-- SQLite; the program runs the whole script in one transaction.

CREATE TABLE customers (
  customer_id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  email TEXT NOT NULL UNIQUE,
  city TEXT NOT NULL,
  created_at TEXT NOT NULL
);

CREATE TABLE products (
  product_id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  category TEXT NOT NULL,
  price NUMERIC NOT NULL CHECK (price >= 0),
  stock INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE orders (
  order_id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers (customer_id),
  order_date TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'new' CHECK (status IN ('new', 'paid', 'shipped', 'cancelled')),
  total NUMERIC NOT NULL DEFAULT 0
);

CREATE TABLE order_lines (
  order_id INTEGER NOT NULL REFERENCES orders (order_id) ON DELETE CASCADE,
  line_no INTEGER NOT NULL,
  product_id INTEGER NOT NULL REFERENCES products (product_id),
  quantity INTEGER NOT NULL CHECK (quantity > 0),
  unit_price NUMERIC NOT NULL,
  PRIMARY KEY (order_id, line_no)
);

CREATE INDEX idx_orders_customer ON orders (customer_id);
CREATE INDEX idx_order_lines_product ON order_lines (product_id);

-- Every new order line adds its amount to the order's total.
CREATE TRIGGER trg_order_lines_total AFTER INSERT ON order_lines
BEGIN
  UPDATE orders SET total = total + NEW.quantity * NEW.unit_price WHERE order_id = NEW.order_id;
END;

CREATE VIEW order_summary AS
SELECT o.order_id, c.name AS customer, c.city, o.order_date, o.status,
       COUNT(l.line_no) AS line_count, o.total
FROM orders o
JOIN customers c ON c.customer_id = o.customer_id
LEFT JOIN order_lines l ON l.order_id = o.order_id
GROUP BY o.order_id, c.name, c.city, o.order_date, o.status, o.total;

-- 60 customers
WITH RECURSIVE
  seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 60),
  first_names(k, n) AS (VALUES (0, 'Anna'), (1, 'Ben'), (2, 'Clara'), (3, 'David'), (4, 'Eva'),
    (5, 'Felix'), (6, 'Greta'), (7, 'Hugo'), (8, 'Ida'), (9, 'Jonas'), (10, 'Karla'), (11, 'Leo')),
  last_names(k, n) AS (VALUES (0, 'Meyer'), (1, 'Novak'), (2, 'Olsen'), (3, 'Petit'),
    (4, 'Quinn'), (5, 'Rossi'), (6, 'Schmidt'), (7, 'Tanaka'), (8, 'Usman'), (9, 'Varga')),
  cities(k, n) AS (VALUES (0, 'Berlin'), (1, 'Lisbon'), (2, 'Madrid'), (3, 'Oslo'), (4, 'Paris'),
    (5, 'Prague'), (6, 'Rome'), (7, 'Vienna'))
INSERT INTO customers (customer_id, name, email, city, created_at)
SELECT i, f.n || ' ' || l.n, lower(f.n || '.' || l.n) || i || '@example.com', c.n,
       date('2023-01-01', '+' || ((i * 5) % 365) || ' days')
FROM seq
JOIN first_names f ON f.k = i % 12
JOIN last_names l ON l.k = (i * 7) % 10
JOIN cities c ON c.k = (i * 3) % 8;

-- 40 products, prices in quarters so that every sum is exact
WITH RECURSIVE
  seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 40),
  categories(k, category, noun) AS (VALUES (0, 'Books', 'Novel'), (1, 'Garden', 'Shovel'),
    (2, 'Kitchen', 'Pan'), (3, 'Office', 'Stapler'), (4, 'Toys', 'Puzzle')),
  adjectives(k, a) AS (VALUES (0, 'Classic'), (1, 'Compact'), (2, 'Deluxe'), (3, 'Eco'),
    (4, 'Mini'), (5, 'Pro'), (6, 'Smart'), (7, 'Vintage'))
INSERT INTO products (product_id, name, category, price, stock)
SELECT i, a.a || ' ' || c.noun, c.category, 2.5 + ((i * 37) % 80) * 0.25, 5 + (i * 13) % 50
FROM seq
JOIN categories c ON c.k = (i - 1) % 5
JOIN adjectives a ON a.k = (i - 1) / 5;

-- 200 orders of 2024
WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 200)
INSERT INTO orders (order_id, customer_id, order_date, status)
SELECT i, 1 + (i * 17) % 60, date('2024-01-01', '+' || ((i * 3) % 360) || ' days'),
       CASE i % 10 WHEN 0 THEN 'cancelled' WHEN 1 THEN 'new' WHEN 2 THEN 'new'
                   WHEN 3 THEN 'paid' WHEN 4 THEN 'paid' ELSE 'shipped' END
FROM seq;

-- 500 order lines: order n has 1 + n % 4 lines; the trigger sums them into the order's total
WITH RECURSIVE line_numbers(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM line_numbers WHERE n < 4)
INSERT INTO order_lines (order_id, line_no, product_id, quantity, unit_price)
SELECT o.order_id, l.n, p.product_id, 1 + (o.order_id + l.n) % 5, p.price
FROM orders o
JOIN line_numbers l ON l.n <= 1 + o.order_id % 4
JOIN products p ON p.product_id = 1 + (o.order_id * 7 + l.n * 11) % 40
ORDER BY o.order_id, l.n;
